#include "store_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace standin {
namespace {

const QString format_name = QStringLiteral("nuvel-standin-accounts");
constexpr int format_version = 1;
// Member folders are named by 16 random bytes in hexadecimal; an earlier server made no
// longer ones.
constexpr qsizetype longest_folder_name = 64;

QJsonObject hash_to_json(const t_password_hash &hash)
{
    return {{QStringLiteral("salt"), QString::fromLatin1(hash.salt.toBase64())},
            {QStringLiteral("hash"), QString::fromLatin1(hash.hash.toBase64())},
            {QStringLiteral("iterations"), hash.iterations}};
}

t_password_hash hash_from_json(const QJsonObject &object)
{
    t_password_hash hash;
    hash.salt = QByteArray::fromBase64(object.value(QStringLiteral("salt")).toString().toLatin1());
    hash.hash = QByteArray::fromBase64(object.value(QStringLiteral("hash")).toString().toLatin1());
    hash.iterations = object.value(QStringLiteral("iterations")).toInt();
    return hash;
}

QString text(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

bool flag(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toBool();
}

bool is_hex_name(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

template<class T, class Pred>
T *find_in(QList<T> &list, Pred pred)
{
    for (T &item : list) {
        if (pred(item))
            return &item;
    }
    return nullptr;
}

} // namespace

void t_store_state::add_member(t_member_record member)
{
    m_member_by_key.insert(member.key, members.size());
    m_member_by_name.insert(member.name.toCaseFolded(), members.size());
    members.append(std::move(member));
}

t_member_record *t_store_state::member_by_key(const QString &key)
{
    const auto it = m_member_by_key.constFind(key);
    return it == m_member_by_key.cend() ? nullptr : &members[it.value()];
}

const t_member_record *t_store_state::member_by_key(const QString &key) const
{
    return const_cast<t_store_state *>(this)->member_by_key(key);
}

t_member_record *t_store_state::member_by_name(const QString &name)
{
    const auto it = m_member_by_name.constFind(name.toCaseFolded());
    return it == m_member_by_name.cend() ? nullptr : &members[it.value()];
}

const t_member_record *t_store_state::member_by_name(const QString &name) const
{
    return const_cast<t_store_state *>(this)->member_by_name(name);
}

t_group_record *t_store_state::group_by_key(const QString &key)
{
    return find_in(groups, [&](const t_group_record &g) { return g.key == key; });
}

t_library_record *t_store_state::library_by_key(const QString &key)
{
    return find_in(libraries, [&](const t_library_record &l) { return l.key == key; });
}

qsizetype t_store_state::group_position(const QString &key) const
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups.at(i).key == key)
            return i;
    }
    return -1;
}

qsizetype t_store_state::library_position(const QString &key) const
{
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        if (libraries.at(i).key == key)
            return i;
    }
    return -1;
}

QByteArray state_to_json(const t_store_state &state)
{
    QJsonArray members;
    for (const t_member_record &m : state.members) {
        QJsonObject object{{QStringLiteral("key"), m.key},
                           {QStringLiteral("folder"), m.folder},
                           {QStringLiteral("name"), m.name},
                           {QStringLiteral("first_name"), m.first_name},
                           {QStringLiteral("last_name"), m.last_name},
                           {QStringLiteral("description"), m.description},
                           {QStringLiteral("email_address"), m.email_address},
                           {QStringLiteral("status"), m.status},
                           {QStringLiteral("is_admin"), m.is_admin},
                           {QStringLiteral("password"), hash_to_json(m.password)}};
        if (!m.recovery_password.is_empty())
            object.insert(QStringLiteral("recovery_password"), hash_to_json(m.recovery_password));
        members.append(object);
    }
    QJsonArray groups;
    for (const t_group_record &g : state.groups) {
        groups.append(QJsonObject{{QStringLiteral("key"), g.key},
                                  {QStringLiteral("name"), g.name},
                                  {QStringLiteral("owner_key"), g.owner_key},
                                  {QStringLiteral("member_keys"), QJsonArray::fromStringList(g.member_keys)}});
    }
    QJsonArray libraries;
    for (const t_library_record &l : state.libraries) {
        libraries.append(QJsonObject{{QStringLiteral("key"), l.key},
                                     {QStringLiteral("owner_key"), l.owner_key},
                                     {QStringLiteral("name"), l.name},
                                     {QStringLiteral("description"), l.description},
                                     {QStringLiteral("header_filename"), l.header_filename},
                                     {QStringLiteral("filename"), l.filename},
                                     {QStringLiteral("is_system"), l.is_system},
                                     {QStringLiteral("is_public"), l.is_public},
                                     {QStringLiteral("is_ood"), l.is_ood}});
    }
    const QJsonObject root{{QStringLiteral("format"), format_name},
                           {QStringLiteral("version"), format_version},
                           {QStringLiteral("members"), members},
                           {QStringLiteral("groups"), groups},
                           {QStringLiteral("libraries"), libraries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool state_from_json(const QByteArray &bytes, t_store_state &state, QString &error)
{
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    const QJsonObject root = document.object();
    if (parse_error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")).toString() != format_name) {
        error = QStringLiteral("not an account store file (%1)").arg(parse_error.errorString());
        return false;
    }
    if (root.value(QStringLiteral("version")).toInt() > format_version) {
        error = QStringLiteral("the account store was written by a newer server");
        return false;
    }
    const QJsonValue members = root.value(QStringLiteral("members"));
    if (!members.isArray()) {
        error = QStringLiteral("it holds no list of members (\"members\")");
        return false;
    }
    for (const char *list : {"groups", "libraries"}) {
        const QJsonValue value = root.value(QLatin1String(list));
        if (!value.isUndefined() && !value.isArray()) {
            error = QStringLiteral("its \"%1\" is not a list").arg(QLatin1String(list));
            return false;
        }
    }
    t_store_state result;
    QSet<QString> folders;
    const QJsonArray member_list = members.toArray();
    for (qsizetype i = 0; i < member_list.size(); ++i) {
        const QJsonObject o = member_list.at(i).toObject();
        t_member_record m;
        m.key = text(o, "key");
        m.folder = text(o, "folder");
        m.name = text(o, "name");
        m.first_name = text(o, "first_name");
        m.last_name = text(o, "last_name");
        m.description = text(o, "description");
        m.email_address = text(o, "email_address");
        m.status = text(o, "status");
        m.is_admin = flag(o, "is_admin");
        m.password = hash_from_json(o.value(QStringLiteral("password")).toObject());
        m.recovery_password = hash_from_json(o.value(QStringLiteral("recovery_password")).toObject());
        const QString member = m.name.isEmpty() ? QStringLiteral("member %1").arg(i + 1)
                                                : QStringLiteral("member %1 (\"%2\")").arg(i + 1).arg(m.name);
        QString fault;
        if (m.key.isEmpty() || m.name.isEmpty() || !o.value(QStringLiteral("password")).isObject())
            fault = QStringLiteral("lacks its key, name or password");
        // The folder name becomes a path on disk: only what this server itself makes is taken.
        else if (!is_hex_name(m.folder) || m.folder.size() > longest_folder_name)
            fault = QStringLiteral("has a folder name that is not this server's (hexadecimal digits, at most %1)")
                        .arg(longest_folder_name);
        else if (result.member_by_key(m.key))
            fault = QStringLiteral("repeats the key of an earlier member");
        else if (result.member_by_name(m.name))
            fault = QStringLiteral("repeats the name of an earlier member");
        else if (folders.contains(m.folder))
            fault = QStringLiteral("repeats the folder of an earlier member");
        if (!fault.isEmpty()) {
            error = member + QLatin1Char(' ') + fault;
            return false;
        }
        folders.insert(m.folder);
        result.add_member(m);
    }
    for (const QJsonValue value : root.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject o = value.toObject();
        t_group_record g;
        g.key = text(o, "key");
        g.name = text(o, "name");
        g.owner_key = text(o, "owner_key");
        for (const QJsonValue member : o.value(QStringLiteral("member_keys")).toArray())
            g.member_keys.append(member.toString());
        result.groups.append(g);
    }
    for (const QJsonValue value : root.value(QStringLiteral("libraries")).toArray()) {
        const QJsonObject o = value.toObject();
        t_library_record l;
        l.key = text(o, "key");
        l.owner_key = text(o, "owner_key");
        l.name = text(o, "name");
        l.description = text(o, "description");
        l.header_filename = text(o, "header_filename");
        l.filename = text(o, "filename");
        l.is_system = flag(o, "is_system");
        l.is_public = flag(o, "is_public");
        l.is_ood = flag(o, "is_ood");
        result.libraries.append(l);
    }
    state = std::move(result);
    return true;
}

} // namespace standin
