#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace velmora::NativeName {

// File names are bytes to the kernel, not always valid UTF-8. These two keep
// every name exact across a QString: valid UTF-8 decodes as usual, and each
// byte of an invalid sequence becomes the lone surrogate U+DC80 + (byte -
// 0x80), which `encode` turns back into that byte. So decode → encode gives
// the kernel's bytes again, and a text shown to the user shows the odd bytes
// as replacement marks. Pure functions, safe from any thread.
QString decode(std::string_view bytes);
QString decode(const QByteArray& bytes);
QString decode(const char* bytes); // a NUL-terminated name, as the C library gives it
QByteArray encode(const QString& text);

// Whether `text` holds an escaped byte (a name that is not valid UTF-8).
bool hasEscapedBytes(const QString& text);

} // namespace velmora::NativeName
