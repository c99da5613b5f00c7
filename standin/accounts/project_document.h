#pragma once

#include "standin/wire_node.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace standin {

// The content of a ".project" document on disk: a small JSON document with the project's
// header (its key is the project's stable key), its targets and the names and flags of its
// source files. The sources' texts are not in it: they are real files beside the document,
// named relative to its folder, where the compiler finds them.
struct t_project_document
{
    t_wire_node header;   // t_soap_project_header
    t_wire_node targets;  // t_soap_array_target
    t_wire_node sources;  // t_soap_array_source, texts empty

    QString key() const;
};

// Takes header, targets and sources from a t_soap_project_base node; absent parts are empty.
t_project_document project_document_from(const t_wire_node &project_base);

// The name of the document's first text field that holds a NUL character; empty when none does.
std::string field_with_nul(const t_project_document &document);

QByteArray project_document_bytes(const t_project_document &document);
bool read_project_document(const QByteArray &bytes, t_project_document &document, QString &error);

} // namespace standin
