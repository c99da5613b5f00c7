#pragma once

#include "model/catalogue/catalogue_list.h"

// The lists of programmers and bootloaders, and the two tables that tie programmers to
// architectures. (A programmer's own templates are a t_list_programmer_flags.)

// "programmers.xml".
class t_list_programmer : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "bootloader.xml".
class t_list_bootloader : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "environment_programmers.xml", which programmers each architecture lists; lookups:
// architectures, programmers. It makes no items.
class t_list_environmnet_programmer : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "environment_programmers_flags.xml", the programmers' command templates; lookups:
// architectures. A row's programmer must be one its architecture lists. The templates go to
// their programmers; this list stays empty.
class t_list_environment_programmer_flags : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};
