/*
 * Masks the typed passwords first, then makes the result display-safe.
 */
#include "server_text.h"

#include "model/typed_password_masks.h"
#include "tables/display_text.h"

QString shown_server_text(const QString &text)
{
    return display_safe_text(typed_password_masks().masked(text));
}
