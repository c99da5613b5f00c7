#pragma once

#include "frame_generic_edit.h"

class QTreeWidget;

// A programmer of the catalogue: on the tab "Detail" its command template for each
// architecture and memory, in the order of its settings.
class Tfr_programmer : public Tfr_generic_edit
{
    Q_OBJECT

public:
    explicit Tfr_programmer(QWidget *parent = nullptr);

    void load_item() override;

private:
    QTreeWidget *lv_prog_flags = nullptr;
};
