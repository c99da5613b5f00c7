#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The port that appeared between two listings of the system's serial ports: compared only
// when the second listing is longer; of several new names the last one in listing order.
// Empty when none.
QString find_new_port(const QStringList &unplugged, const QStringList &replugged);

// The modal "Select Com Port" dialog: the user types a port, picks one the system lists, or
// lets the wizard find the board's port (unplug, replug, the port that appeared is taken). OK
// takes only a port the uploads would take: a port name whose device, when it is there, is a
// serial port (port_choice_refusal, which opens no device: an open resets many boards). One
// instance serves every run.
class Tfrm_select_com_port : public QDialog
{
    Q_OBJECT

public:
    // The system's serial port names, in its order.
    using t_port_lister = std::function<QStringList()>;
    // Blocks for the milliseconds while window messages go on.
    using t_waiter = std::function<void(int milliseconds)>;

    // How long the wizard waits for the replugged board's port, and how often it looks.
    static constexpr int replug_time_limit_ms = 5000;
    static constexpr int replug_poll_ms = 250;
    static constexpr int unplug_wait_ms = 2000;

    explicit Tfrm_select_com_port(t_port_lister lister = {}, t_waiter waiter = {});

    // True for OK, with the port box's text in `port`; Cancel leaves `port` as given.
    bool execute(QString &port);
    void accept() override;

    // The wizard's steps, as its buttons run them.
    void unplugged_next();
    void replugged_next();
    void go_back();

    QComboBox *port_box() const { return cb_devices_new; }
    QString result_line() const;
    QString found_port() const;
    int page() const;

private:
    QStringList get_list() const;
    bool report_new_port();

    t_port_lister m_lister;
    t_waiter m_waiter;
    QComboBox *cb_devices_new = nullptr;
    QListWidget *m_devices = nullptr;
    QStackedWidget *pc_wizard = nullptr;
    QLabel *lbl_result = nullptr;
    QLabel *lbl_found_port = nullptr;
};
