#pragma once

#include "protocol/soap_record.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Base of every service list. A list travels as an array node whose items are named by
// item_name(); a list of records owns its elements.
class t_soap_list
{
public:
    t_soap_list() = default;
    t_soap_list(const t_soap_list &) = delete;
    t_soap_list &operator=(const t_soap_list &) = delete;
    virtual ~t_soap_list() = default;

    virtual const char *type_name() const = 0;
    // What the list object itself takes (sizeof its type).
    virtual std::size_t object_size() const = 0;
    // What one more element takes, made as set_length makes it (a record with its defaults).
    virtual qint64 element_footprint() const = 0;
    // A new, empty list of the same type.
    virtual std::unique_ptr<t_soap_list> create_empty() const = 0;
    std::unique_ptr<t_soap_list> clone() const;
    virtual const char *item_name() const { return "item"; }
    virtual int length() const = 0;
    virtual void set_length(int count) = 0;
    virtual void assign(const t_soap_list *source) = 0;

    // Element access for the encoder; exactly one of the two applies to a list.
    virtual bool holds_records() const = 0;
    virtual t_soap_record &record_at(int index) const;
    virtual const QString &text_at(int index) const;
    virtual void set_text_at(int index, const QString &value);

protected:
    void check_index(int index) const;
};

// A list of records of type T.
template<class T>
class t_soap_record_list : public t_soap_list
{
public:
    int length() const override { return static_cast<int>(m_items.size()); }

    // Fails with "Invalid array length : %d." for a negative count.
    void set_length(int count) override
    {
        check_length(count);
        const auto wanted = static_cast<std::size_t>(count);
        if (wanted < m_items.size()) {
            m_items.resize(wanted);
            return;
        }
        m_items.reserve(wanted);
        while (m_items.size() < wanted)
            m_items.push_back(std::make_unique<T>());
    }

    // Fails with "Index out of bound : %d." outside 0 .. length - 1.
    T &get_item(int index) const
    {
        check_index(index);
        return *m_items[static_cast<std::size_t>(index)];
    }

    T &append(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return *m_items.back();
    }
    T &append() { return append(std::make_unique<T>()); }

    // Takes the element out of the list; the caller owns it.
    std::unique_ptr<T> take_item(int index)
    {
        check_index(index);
        auto it = m_items.begin() + index;
        std::unique_ptr<T> item = std::move(*it);
        m_items.erase(it);
        return item;
    }

    void assign(const t_soap_list *source) override
    {
        if (!source) {
            m_items.clear();
            return;
        }
        if (!source->holds_records())
            return;
        set_length(source->length());
        for (int i = 0; i < source->length(); ++i)
            m_items[static_cast<std::size_t>(i)]->assign(source->record_at(i));
    }

    bool holds_records() const override { return true; }
    t_soap_record &record_at(int index) const override { return get_item(index); }
    qint64 element_footprint() const override
    {
        const T fresh;
        return qint64(sizeof(std::unique_ptr<T>)) + record_footprint(fresh);
    }

private:
    static void check_length(int count);

    std::vector<std::unique_ptr<T>> m_items;
};

void throw_invalid_array_length(int count);

template<class T>
void t_soap_record_list<T>::check_length(int count)
{
    if (count < 0)
        throw_invalid_array_length(count);
}

// A list of texts. A negative length is taken as 0; assign copies only from a list of the
// same type.
class t_soap_text_list : public t_soap_list
{
public:
    int length() const override { return static_cast<int>(m_items.size()); }
    void set_length(int count) override;
    const QString &get_item(int index) const;
    void set_item(int index, const QString &value);
    void append(const QString &value) { m_items.append(value); }
    const QStringList &items() const { return m_items; }

    void assign(const t_soap_list *source) override;
    bool holds_records() const override { return false; }
    qint64 element_footprint() const override { return qint64(sizeof(QString)); }
    const QString &text_at(int index) const override { return get_item(index); }
    void set_text_at(int index, const QString &value) override { set_item(index, value); }

private:
    QStringList m_items;
};
