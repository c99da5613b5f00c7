#pragma once

#include <QString>

#include <cstddef>
#include <memory>

class t_soap_record;
class t_soap_list;

// Where a record keeps a nested record or list: the visitors below reach it through these
// small adapters, so one field description per record serves writing, reading and assign.
class t_record_slot
{
public:
    virtual ~t_record_slot() = default;
    virtual t_soap_record *get() const = 0;
    // The held record, created (empty) when there is none.
    virtual t_soap_record &ensure() = 0;
    virtual void reset() = 0;
};

class t_list_slot
{
public:
    virtual ~t_list_slot() = default;
    virtual t_soap_list *get() const = 0;
    virtual t_soap_list &ensure() = 0;
    virtual void reset() = 0;
};

template<class T, class Base, class SlotBase>
class t_owned_slot final : public SlotBase
{
public:
    explicit t_owned_slot(std::unique_ptr<T> &holder)
        : m_holder(holder)
    {}

    Base *get() const override { return m_holder.get(); }
    Base &ensure() override
    {
        if (!m_holder)
            m_holder = std::make_unique<T>();
        return *m_holder;
    }
    void reset() override { m_holder.reset(); }

private:
    std::unique_ptr<T> &m_holder;
};

template<class T>
using t_record_slot_of = t_owned_slot<T, t_soap_record, t_record_slot>;
template<class T>
using t_list_slot_of = t_owned_slot<T, t_soap_list, t_list_slot>;

// Called once per field, in wire order (base record fields first).
class t_field_visitor
{
public:
    virtual ~t_field_visitor() = default;
    virtual void text(const char *name, QString &value) = 0;
    virtual void integer(const char *name, qint32 &value) = 0;
    virtual void boolean(const char *name, bool &value) = 0;
    virtual void enumeration(const char *name, qint32 &ordinal) = 0;
    virtual void record(const char *name, t_record_slot &slot) = 0;
    virtual void list(const char *name, t_list_slot &slot) = 0;
};

// Base of every service record. Records own their nested records and lists.
class t_soap_record
{
public:
    t_soap_record() = default;
    t_soap_record(const t_soap_record &) = delete;
    t_soap_record &operator=(const t_soap_record &) = delete;
    virtual ~t_soap_record() = default;

    virtual const char *type_name() const = 0;
    // What the record object itself takes (sizeof its type).
    virtual std::size_t object_size() const = 0;
    // A new record of the same type with every field at its default.
    virtual std::unique_ptr<t_soap_record> create_empty() const = 0;
    // The field description: visits every field in wire order.
    virtual void visit_fields(t_field_visitor &visitor) = 0;

    // Copies the fields whose names the source also has; nested records and lists deeply.
    void assign(const t_soap_record &source);
    std::unique_ptr<t_soap_record> clone() const;

protected:
    template<class T>
    static void visit_record(t_field_visitor &visitor, const char *name, std::unique_ptr<T> &holder)
    {
        t_record_slot_of<T> slot(holder);
        visitor.record(name, slot);
    }
    template<class T>
    static void visit_list(t_field_visitor &visitor, const char *name, std::unique_ptr<T> &holder)
    {
        t_list_slot_of<T> slot(holder);
        visitor.list(name, slot);
    }
    template<class E>
    static void visit_enum(t_field_visitor &visitor, const char *name, E &value)
    {
        qint32 ordinal = static_cast<qint32>(value);
        visitor.enumeration(name, ordinal);
        value = static_cast<E>(ordinal);
    }
};

// Gives every nested record and list that a reply left out or sent as nil an empty one, all the
// way down (the records of lists included), so that code reading the record meets no gap.
void fill_missing_parts(t_soap_record &record);

// What a record takes in memory with everything it owns: its nested records and lists and the
// characters of its texts, as the reading of a reply counts it against the reply's budget.
qint64 record_footprint(const t_soap_record &record);
qint64 list_footprint(const t_soap_list &list);

// Declares what every concrete record overrides; its field description is written out in
// soap_records.cpp.
#define QUORBIX_SOAP_RECORD(type)                                                           \
    const char *type_name() const override { return #type; }                               \
    std::size_t object_size() const override { return sizeof(type); }                      \
    std::unique_ptr<t_soap_record> create_empty() const override                           \
    {                                                                                      \
        return std::make_unique<type>();                                                   \
    }                                                                                      \
    void visit_fields(t_field_visitor &visitor) override;
