// String comparison on Qt's Unicode normalization; no locale collation and no case or
// compatibility folding.
#include "platform/String.h"

#include <QString>
#include <QStringDecoder>

namespace platform {
namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Decodes strictly: false for text that is not well-formed UTF-8, which must not be compared
// after its bad bytes were replaced (two different byte strings would then read alike).
bool decodeUtf8(std::string_view text, QString& decoded) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

} // namespace

int compare(std::string_view left, std::string_view right) {
    QString leftText;
    QString rightText;
    if (!decodeUtf8(left, leftText) || !decodeUtf8(right, rightText))
        return sign(left.compare(right));
    // Canonical decomposition maps precomposed and decomposed accents to one sequence and
    // leaves compatibility forms (ligatures, full-width letters) as they are.
    return sign(QString::compare(leftText.normalized(QString::NormalizationForm_D),
                                 rightText.normalized(QString::NormalizationForm_D),
                                 Qt::CaseSensitive));
}

} // namespace platform
