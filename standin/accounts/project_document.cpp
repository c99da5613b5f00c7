/*
 * Converts a project, as it arrives in a t_soap_project_base node, into the document kept on disk,
 * and converts that document back. project_document_from completes the header and targets against
 * their wire types, and passes each source through stored_source, which empties its text and
 * clears its per-copy flags. project_document_bytes writes the three parts as wire JSON under a
 * format name and version. read_project_document accepts only that format name, at that version or
 * lower. field_with_nul searches header, targets and sources for the first text node that holds a
 * NUL character.
 */
#include "project_document.h"

#include "record_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace standin {
namespace {

// Any JSON whose format member differs from this name is refused by read_project_document.
const QString format_name = QStringLiteral("nuvel-standin-project");
// Documents with a higher version are refused. Lower versions are read, and so are documents with
// no version, because toInt() gives 0 for them.
constexpr int format_version = 1;

// A source as the document keeps it: its text lives in its own file, and the flags that
// describe one client's copy are not the project's.
t_wire_node stored_source(const t_wire_node &source)
{
    t_wire_node result = complete_wire_value(source, "t_soap_source");
    // The text is emptied and the three flags are forced to false, so two clients' copies of the
    // same project store identical source entries.
    for (t_wire_node &field : result.children) {
        if (field.name == "text")
            field.raw.clear();
        else if (field.name == "is_modified" || field.name == "is_loaded" || field.name == "is_missing")
            field = t_wire_node::boolean(field.name, false);
    }
    return result;
}

// Texts of the document are UTF-8 text nodes (project_document_from makes them so).
const t_wire_node *text_with_nul(const t_wire_node &node)
{
    // Searching a std::string for the byte zero finds only NUL characters, since UTF-8 never uses
    // a zero byte inside any other character.
    if (node.code == wire_code::text && node.raw.find('\0') != std::string::npos)
        return &node;
    // The search is depth first, visiting children before inner at every level, so the match
    // reported is the first one in that order.
    for (const std::vector<t_wire_node> *nodes : {&node.children, &node.inner}) {
        for (const t_wire_node &child : *nodes) {
            if (const t_wire_node *found = text_with_nul(child))
                return found;
        }
    }
    return nullptr;
}

} // namespace

std::string field_with_nul(const t_project_document &document)
{
    // The parts are searched in the order header, targets, sources. The name returned is that of
    // the text node itself, not of the part that holds it.
    for (const t_wire_node *part : {&document.header, &document.targets, &document.sources}) {
        if (const t_wire_node *found = text_with_nul(*part))
            return found->name;
    }
    return {};
}

QString t_project_document::key() const
{
    const t_wire_node *key = header.child("key");
    // A header without a key field gives an empty key.
    return key ? QString::fromStdString(key->as_text()) : QString();
}

t_project_document project_document_from(const t_wire_node &project_base)
{
    t_project_document document;
    const t_wire_node *header = project_base.record_field("project_header");
    // A missing header or target list becomes an empty value of its type, so every document holds
    // all three parts.
    document.header = header ? complete_wire_value(*header, "t_soap_project_header")
                             : empty_value("t_soap_project_header", "project_header", t_empty_lists::kept);
    const t_wire_node *targets = project_base.child("array_target");
    document.targets = targets ? complete_wire_value(*targets, "t_soap_array_target")
                               : empty_value("t_soap_array_target", "array_target", t_empty_lists::kept);
    // Sources are added one at a time, instead of being completed as a whole, so that each one
    // passes through stored_source.
    document.sources = t_wire_node::array("array_source");
    if (const t_wire_node *sources = project_base.child("array_source")) {
        for (const t_wire_node &source : sources->children)
            document.sources.add(stored_source(source));
    }
    return document;
}

QByteArray project_document_bytes(const t_project_document &document)
{
    const QJsonObject root{{QStringLiteral("format"), format_name},
                           {QStringLiteral("version"), format_version},
                           {QStringLiteral("header"), wire_to_json(document.header, "t_soap_project_header")},
                           {QStringLiteral("targets"), wire_to_json(document.targets, "t_soap_array_target")},
                           {QStringLiteral("sources"), wire_to_json(document.sources, "t_soap_array_source")}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool read_project_document(const QByteArray &bytes, t_project_document &document, QString &error)
{
    QJsonParseError parse_error;
    // A parse failure leaves root as an empty object, so malformed bytes and JSON of another kind
    // both end in the same message below.
    const QJsonObject root = QJsonDocument::fromJson(bytes, &parse_error).object();
    if (parse_error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")).toString() != format_name
        || root.value(QStringLiteral("version")).toInt() > format_version) {
        error = QStringLiteral("The document is not a project of this server.");
        return false;
    }
    document.header = wire_from_json(root.value(QStringLiteral("header")), "t_soap_project_header", "project_header");
    // A nil header read from the JSON is replaced with an empty one, matching what
    // project_document_from makes. Targets and sources are kept as read.
    if (document.header.nil)
        document.header = empty_value("t_soap_project_header", "project_header", t_empty_lists::kept);
    document.targets = wire_from_json(root.value(QStringLiteral("targets")), "t_soap_array_target", "array_target");
    document.sources = wire_from_json(root.value(QStringLiteral("sources")), "t_soap_array_source", "array_source");
    return true;
}

} // namespace standin
