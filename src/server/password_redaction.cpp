#include "password_redaction.h"

#include "protocol/soap_list.h"
#include "protocol/soap_record.h"

namespace {

class t_redactor final : public t_field_visitor
{
public:
    explicit t_redactor(const QString &password)
        : m_password(password)
    {}

    void text(const char *, QString &value) override { value = redact_password(value, m_password); }
    void integer(const char *, qint32 &) override {}
    void boolean(const char *, bool &) override {}
    void enumeration(const char *, qint32 &) override {}
    void record(const char *, t_record_slot &slot) override
    {
        if (t_soap_record *nested = slot.get())
            nested->visit_fields(*this);
    }
    void list(const char *, t_list_slot &slot) override
    {
        t_soap_list *list = slot.get();
        if (!list)
            return;
        for (int i = 0; i < list->length(); ++i) {
            if (list->holds_records())
                list->record_at(i).visit_fields(*this);
            else
                list->set_text_at(i, redact_password(list->text_at(i), m_password));
        }
    }

private:
    const QString &m_password;
};

} // namespace

QString redact_password(const QString &text, const QString &password)
{
    if (password.isEmpty() || !text.contains(password))
        return text;
    // A password that is part of the mask would show through it: the other mask has none of
    // its characters.
    const QString mask = password_mask.contains(password) ? QStringLiteral("[hidden]") : password_mask;
    QString redacted = text;
    return redacted.replace(password, mask);
}

void redact_password(t_soap_record &record, const QString &password)
{
    if (password.isEmpty())
        return;
    t_redactor redactor(password);
    record.visit_fields(redactor);
}
