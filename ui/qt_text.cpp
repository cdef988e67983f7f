#include "ui/qt_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString ToQtLineBreaks(std::string_view text)
{
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      converted.push_back('\n');
      // An LF CR pair (and a CR LF pair) is one break, not two.
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c)
        ++i;
      continue;
    }
    converted.push_back(c);
  }
  return FromStoreText(converted);
}

QString FromStoreText(std::string_view text)
{
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(bytes);
  if (!utf8.hasError())
    return decoded;
  return QString::fromLatin1(bytes);
}

std::string ToStorePath(const QString& path)
{
  return QFile::encodeName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
      .toStdString();
}
