/*
 * Resolves a port name to its device and refuses devices that are no serial port; invalid names
 * pass as given.
 */
#include "tool_port.h"

#include "port_name.h"

t_tool_port tool_port(const QString &port)
{
    if (!is_valid_port_name(port))
        return t_tool_port{port, QString()};
    const QString device = command_port(port);
    if (!is_valid_port_name(device) || !port_refusal(device).isEmpty())
        return t_tool_port{device, not_a_serial_port_text(port)};
    return t_tool_port{device, QString()};
}
