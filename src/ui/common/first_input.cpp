#include "first_input.h"

#include <QVariant>
#include <QWidget>

namespace {

// Text controls (line edits, text boxes, the edits of spin and combo boxes) take typed text.
bool takes_typing(const QWidget &widget, const QWidget &window)
{
    return widget.testAttribute(Qt::WA_InputMethodEnabled) && (widget.focusPolicy() & Qt::TabFocus)
        && widget.isEnabled() && widget.isVisibleTo(&window) && !widget.property("readOnly").toBool();
}

} // namespace

void focus_first_input(QWidget &container)
{
    const QWidget &window = *container.window();
    // The focus chain is a ring through the whole window: one turn from the container.
    for (QWidget *widget = container.nextInFocusChain(); widget && widget != &container;
         widget = widget->nextInFocusChain()) {
        if (container.isAncestorOf(widget) && takes_typing(*widget, window)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
