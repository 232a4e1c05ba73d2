// Qt backend of platform::TextField over a QLabel of the loaded interface. Leaves fonts, layout
// and editing to the interface file (the clock's fields are read-only labels).

#include "platform/qt/Backend.h"

namespace platform {

TextField::TextField(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextField::~TextField() = default;

void TextField::setStringValue(std::string_view text) {
    QLabel* label = impl_->label;
    if (!label)
        return;
    const QString value = qt::fromUtf8(text);
    if (label->text() != value)
        label->setText(value);
}

std::string TextField::stringValue() const {
    const QLabel* label = impl_->label;
    return label ? label->text().toStdString() : std::string();
}

} // namespace platform
