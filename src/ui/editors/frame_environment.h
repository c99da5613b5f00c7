#pragma once

#include "frame_generic_edit.h"

#include "model/catalogue/architectures.h"

#include <memory>

class QTabWidget;
class Tfr_class_list;
class Tfr_defined_file_flag_view;

// An architecture of the catalogue: its default compiler, its compatible compilers and, for
// the compiler selected among them, the build options the architecture defines for it (file
// actions and options, linker settings, #defines, compiler and linker search folders), shown
// and not edited. Its lists listen only to a refresh manager of the frame's own.
class Tfr_environment : public Tfr_generic_edit
{
    Q_OBJECT

public:
    explicit Tfr_environment(QWidget *parent = nullptr);
    ~Tfr_environment() override;

    void load_item() override;
    void before_release() override;
    void prepare() override;

private:
    void compiler_selected(t_list_able *object);

    QLineEdit *e_default_compiler_name = nullptr;
    QWidget *gb_file_flags_compiler_select = nullptr;
    QTabWidget *pc_build_options = nullptr;
    QTabWidget *pc_compiler_settings = nullptr;
    QTabWidget *pc_search_directories = nullptr;
    QWidget *tab_compiler_flags = nullptr;
    QWidget *tab_linker_settings = nullptr;
    QWidget *tab_hash_defines = nullptr;
    QWidget *tab_search_compiler = nullptr;
    QWidget *tab_search_linker = nullptr;

    std::unique_ptr<t_refresh_mgr> m_refresh_mgr;
    QPointer<t_environment> m_shown;
    Tfr_class_list *m_compilers = nullptr;
    Tfr_defined_file_flag_view *m_flags_view = nullptr;
    Tfr_class_list *m_compiler_includes = nullptr;
    Tfr_class_list *m_link_includes = nullptr;
    Tfr_class_list *m_linker_flags = nullptr;
    Tfr_class_list *m_hash_defines = nullptr;
};
