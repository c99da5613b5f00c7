/*
 * Maps a programmer key to a new instance of its tool class and forwards command previews to the
 * tool. create_programmer scans the fixed tools table in order for an exact key match and calls
 * its maker; an unknown key gives null. Each maker builds a fresh object, which the caller owns
 * through the returned unique_ptr.
 */
#include "create_programmer.h"

#include "settings_tools.h"
#include "template_tools.h"

#include <utility>

namespace {

template <class Tool>
std::unique_ptr<t_programmer_software> make()
{
    return std::make_unique<Tool>();
}

using t_maker = std::unique_ptr<t_programmer_software> (*)();

// Several keys may share one tool class, as WIRING_KEY and CHIPKIT_KEY both make
// t_programmer_dude. Keys compare with QString's case-sensitive equality, so the upper- and
// lower-case spellings must match callers' keys exactly as listed.
const std::pair<QLatin1String, t_maker> tools[] = {
    {QLatin1String("WIRING_KEY"), &make<t_programmer_dude>},
    {QLatin1String("CHIPKIT_KEY"), &make<t_programmer_dude>},
    {QLatin1String("BOSSAC_KEY"), &make<t_programmer_bossac>},
    {QLatin1String("ARDUINO_INTEL_X86"), &make<t_programmer_galileo>},
    {QLatin1String("DFUTIL_KEY"), []() -> std::unique_ptr<t_programmer_software> {
         return std::make_unique<t_programmer_dfutil>(QByteArrayLiteral("5YWC"));
     }},
    {QLatin1String("MSPDEBUG_KEY"), &make<t_programmer_mspdebug_tilib>},
    {QLatin1String("WINBATCH_KEY"), &make<t_programmer_winbatch>},
    {QLatin1String("IDE_CONSOLE_KEY"), &make<t_programmer_exec_ide_console>},
    {QLatin1String("IDE_LINUX_CONSOLE_KEY"), &make<t_programmer_exec_linux_ide_console>},
    {QLatin1String("atprogram_avrispmk2_key"), &make<t_programmer_atprogram_avrispmk2>},
    {QLatin1String("arduino_isp_key"), &make<t_programmer_arduino_isp>},
    {QLatin1String("avrispmk2_key"), &make<t_programmer_avrispmk2>},
    {QLatin1String("avrisp_key"), &make<t_programmer_avrisp>},
    {QLatin1String("parallel_programmer_key"), &make<t_programmer_parallel_programmer>},
    {QLatin1String("usb_asp_key"), &make<t_programmer_usb_asp>},
    {QLatin1String("usb_tiny_isp_key"), &make<t_programmer_usb_tiny_isp>},
};

} // namespace

std::unique_ptr<t_programmer_software> create_programmer(const QString &key)
{
    for (const auto &[tool_key, maker] : tools) {
        if (key == tool_key)
            return maker();
    }
    return nullptr;
}

QString build_programmer_command_preview(const t_programmer_software &tool, const t_upload_host &host,
                                         int memory_type, const t_programmer &programmer,
                                         const t_soap_target &target)
{
    // Only a pass-through to the tool's own preview.
    return tool.command_preview(host, memory_type, programmer, target);
}
