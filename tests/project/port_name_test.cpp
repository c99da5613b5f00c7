// Port names: what may be typed as a serial port, and the device file it stands for.
#include "project/port_name.h"

#include <gtest/gtest.h>

TEST(PortName, OnlyDeviceNamesAndTheirPathsPass)
{
    struct t_case
    {
        const char16_t *name;
        bool valid;
    };
    const t_case cases[] = {
        {u"ttyACM0", true},
        {u"/dev/ttyUSB1", true},
        {u"tty.usbserial-1410", true},
        {u"rfcomm_0", true},
        {u"", false},
        {u"/dev/", false},
        {u"tty S0", false},
        {u"-ttyS0", false},
        {u"-oProxyCommand=x", false},
        {u"ttyS0;reboot", false},
        {u"ttyS0\n", false},
        {u"/tmp/ttyS0", false},
        {u"dev/ttyS0", false},
        {u"/dev/../etc/passwd", false},
        {u"../ttyS0", false},
        {u"tty\u00e4", false},
        {u"COM3", true},
    };
    for (const t_case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(is_valid_port_name(name), c.valid) << name.toStdString();
    }
}

TEST(PortName, ANameLivesUnderDevAPathStaysAsItIs)
{
    EXPECT_EQ(port_device_path(QStringLiteral("ttyACM0")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(port_device_path(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
}
