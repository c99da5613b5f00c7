#pragma once

#include <QString>

class t_soap_target;
class t_upload_host;

// Save Hex: the target's program output written to a local file as raw bytes. False after an
// error window when the target has no program output or the file cannot be written.
bool save_output_locally(const t_soap_target &target, const QString &file_name);

// The name Save Hex proposes: the project document's name without its folder and extension,
// then the compiler's extension; always a plain file name (no separators, no ".."), whatever
// the server named the document and the catalogue the extension. An extension that is no
// plain name's end is left out, and a name with nothing of its own becomes "program".
QString proposed_output_name(const QString &document, const QString &extension);

// The targets panel's Save Hex: proposes proposed_output_name in the save-file dialog and
// saves the program output to the file chosen. False when the user cancelled or nothing was
// saved (the compiler missing from the catalogue is shown in the exception window).
bool save_output_with_dialog(const t_upload_host &host, const t_soap_target &target);
