#pragma once

// Texts between the editor and Qt: the store keeps bytes (UTF-8, or Latin-1 from old label
// files) and breaks message lines with LF CR; Qt wants QStrings with plain "\n".

#include <string>
#include <string_view>

#include <QString>

// Every LF CR pair, CR LF pair, lone CR and lone LF becomes one "\n".
QString ToQtLineBreaks(std::string_view text);

// A text read from a file (label names) or kept by the store: UTF-8 when it is valid UTF-8,
// otherwise 8-bit Latin-1, so that any byte shows as some character.
QString FromStoreText(std::string_view text);

// The path of a chosen file as the store keeps it (RomPath): absolute, with the system's own
// separators, in the file system's encoding.
std::string ToStorePath(const QString& path);
