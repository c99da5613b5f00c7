#pragma once

#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class Tfr_class_list_with_tools;
class t_list_able;
class t_node_able;

// A window that hosts one list-with-tools frame; never shown by itself.
class Tfrm_class_list_with_tools : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_class_list_with_tools(QWidget *parent = nullptr);

    Tfr_class_list_with_tools *list_frame() const { return m_list_frame; }
    // The list frame's selected object, or none.
    t_list_able *selected_node() const;

protected:
    // Makes the list frame in the given panel, with this window's two events.
    void create_list_frame(QWidget *panel);
    virtual void on_item_selected(t_list_able *) {}
    virtual void on_item_opened(t_list_able *) {}

private:
    Tfr_class_list_with_tools *m_list_frame = nullptr;
};

// The modal chooser: "Select an item from the list below.", OK while a row is selected.
class Tfrm_class_list_with_tools_choice : public Tfrm_class_list_with_tools
{
    Q_OBJECT

public:
    explicit Tfrm_class_list_with_tools_choice(t_node_able *node);

protected:
    void on_item_selected(t_list_able *object) override;
    void on_item_opened(t_list_able *object) override;

private:
    QAction *ac_ok = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The modal listing with its Close button.
class Tfrm_class_list_with_tools_list_only : public Tfrm_class_list_with_tools
{
    Q_OBJECT

public:
    explicit Tfrm_class_list_with_tools_list_only(t_node_able *node);

private:
    QPushButton *btn_close = nullptr;
    QPushButton *btnCancel = nullptr;
};

// What the user chose: the list's selected object and every selected row's, in row order.
struct t_list_choice
{
    t_list_able *selected = nullptr;
    std::vector<t_list_able *> chosen;
};

// Lets the user pick among the node's children, the preselected one (when given) current at
// first; nothing when the user cancels.
std::optional<t_list_choice> choose_from_list(t_node_able *node, const t_list_able *preselected = nullptr);
// Shows the node's children until the user closes the window.
void show_list_only(t_node_able *node);
