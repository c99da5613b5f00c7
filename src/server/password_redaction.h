#pragma once

#include <QString>

class t_soap_record;

// A password the user typed never reaches a window or the log through what a server sends
// back: before a server's text is shown, logged or kept, every occurrence of the password in
// it is masked. An empty password masks nothing.
inline const QString password_mask = QStringLiteral("********");

QString redact_password(const QString &text, const QString &password);
// Every text field of the record, its nested records and lists included.
void redact_password(t_soap_record &record, const QString &password);
