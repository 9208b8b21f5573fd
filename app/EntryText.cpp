#include "app/EntryText.h"

#include <QByteArray>
#include <QStringDecoder>
#include <optional>

namespace app {
namespace {

// Characters of the bytes 0x80 to 0x9F in code page 1252; the unassigned
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own number.
constexpr char16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar characterOfByte(unsigned char byte)
{
    return QChar(byte >= 0x80 && byte < 0xA0 ? highControls[byte - 0x80] : char16_t(byte));
}

std::optional<char> byteOfCharacter(QChar c)
{
    const char16_t code = c.unicode();
    for (int i = 0; i < 32; ++i)
        if (highControls[i] == code) return char(0x80 + i);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return char(code);
    return std::nullopt;
}

// The UTF-8 decoding, when the bytes are UTF-8 and nothing else: decoding
// and encoding again must give the very same bytes.
std::optional<QString> strictUtf8(const std::string& bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    // A byte-order mark inside a value is a character like any other.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(view);
    if (decoder.hasError() || text.toUtf8() != view) return std::nullopt;
    return text;
}

std::optional<std::string> eightBit(const QString& text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        const auto byte = byteOfCharacter(c);
        if (!byte) return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

} // namespace

EntryText::EntryText(std::string bytes) : bytes_(std::move(bytes))
{
    if (auto text = strictUtf8(bytes_)) {
        shown_ = *text;
        return;
    }
    eightBit_ = true;
    shown_.reserve(qsizetype(bytes_.size()));
    for (char byte : bytes_) shown_ += characterOfByte(static_cast<unsigned char>(byte));
}

std::string EntryText::bytesFor(const QString& text) const
{
    if (text == shown_) return bytes_;
    if (eightBit_) {
        if (auto bytes = eightBit(text)) return *bytes;
    }
    return text.toUtf8().toStdString();
}

} // namespace app
