#pragma once

#include "frame_generic_edit.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class t_server;

// A registered server: where it is (address, port, TCP or HTTP, the implementation it must
// report) or that it runs inside the IDE, and whether the explorer shows its catalogue. The
// name is made from the address. While the server is connected its connection cannot change;
// a second in-process server, or a second server at the same address and port, cannot be saved.
class Tfr_server_edit : public Tfr_generic_edit
{
    Q_OBJECT

public:
    explicit Tfr_server_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    bool is_valid() override;
    void unlock() override;
    void save_item() override;
    std::function<void()> snapshot_item() override;

protected:
    void name_changed() override {} // the name is calculated

private:
    t_server *server() const;
    bool is_internal() const;
    void refresh_name();
    void hosting_clicked(int index);

    QGroupBox *gb_hosting = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *m_hosting_buttons = nullptr;
    QCheckBox *cb_is_active = nullptr;
    QLabel *lbl_data_counter = nullptr;
    QStackedWidget *pg_mode = nullptr;
    QWidget *tab_external = nullptr;
    QWidget *tab_internal = nullptr;
    QLineEdit *e_address = nullptr;
    QComboBox *cb_transport = nullptr;
    QSpinBox *se_port = nullptr;
    QLineEdit *e_implementation_name = nullptr;
    QCheckBox *cb_show_packages = nullptr;
    QGroupBox *gb_guid = nullptr;
    QLabel *lbl_guid = nullptr;
};
