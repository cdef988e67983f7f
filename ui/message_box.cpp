#include "ui/message_box.h"

#include "ui/qt_text.h"

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, std::string_view title,
                    std::string_view body)
{
  QMessageBox box(icon, FromStoreText(title), ToQtLineBreaks(body), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}
