#pragma once

#include <QString>

#include <exception>

// The error every layer raises: a text for the user. Callers catch it at the edge of an
// action and show or log text(); nothing lets it reach Qt's event loop.
class t_error : public std::exception
{
public:
    explicit t_error(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
    {}

    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
