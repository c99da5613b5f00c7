/*
 * Emulates an STK500 version 1 bootloader on the master side of a pseudo-terminal whose slave path
 * the tool opens. The constructor makes the terminal and starts a thread running serve. serve
 * reads a command byte; run_command then reads the command's arguments and end mark and writes an
 * answer framed as in-sync, payload, ok. The memory images, load address and counters are shared
 * with the test's thread under m_mutex. The stop and silent flags are atomics checked as the
 * thread loops, and the poll timeout in next_byte lets the destructor's stop request be seen.
 */
#include "stk500_board.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The STK500 version 1 words of the protocol.
constexpr uint8_t resp_stk_ok = 0x10;
constexpr uint8_t resp_stk_insync = 0x14;
constexpr uint8_t resp_stk_nosync = 0x15;
constexpr uint8_t sync_crc_eop = 0x20;

constexpr uint8_t cmnd_get_sync = 0x30;
constexpr uint8_t cmnd_get_parameter = 0x41;
constexpr uint8_t cmnd_set_device = 0x42;
constexpr uint8_t cmnd_set_device_ext = 0x45;
constexpr uint8_t cmnd_enter_progmode = 0x50;
constexpr uint8_t cmnd_leave_progmode = 0x51;
constexpr uint8_t cmnd_chip_erase = 0x52;
constexpr uint8_t cmnd_load_address = 0x55;
constexpr uint8_t cmnd_universal = 0x56;
constexpr uint8_t cmnd_prog_page = 0x64;
constexpr uint8_t cmnd_read_page = 0x74;
constexpr uint8_t cmnd_read_sign = 0x75;

// The in-system programming instructions a universal command carries that the board answers.
constexpr uint8_t isp_read_signature = 0x30;
constexpr uint8_t isp_chip_erase[] = {0xac, 0x80};

constexpr uint8_t parm_hw_ver = 0x80;
constexpr uint8_t parm_sw_major = 0x81;
constexpr uint8_t parm_sw_minor = 0x82;

// How many bytes the device settings carry after their command.
constexpr size_t set_device_size = 20;

// The ATmega328P's signature.
const std::vector<uint8_t> signature{0x1e, 0x95, 0x0f};

// How long a read waits before it looks whether the board is being stopped.
constexpr int poll_ms = 50;

} // namespace

t_stk500_board::t_stk500_board()
    : m_flash(flash_size, 0xff)
    , m_eeprom(eeprom_size, 0xff)
{
    // On any failure m_master is left at -1, so is_open reports false and no serving thread is
    // started.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        return;
    }
    m_port_path = QString::fromLocal8Bit(::ptsname(m_master));
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw from the start: nothing echoed, nothing changed on its way.
    termios settings{};
    if (m_slave >= 0 && ::tcgetattr(m_slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slave, TCSANOW, &settings);
    }
    m_thread = std::thread([this] { serve(); });
}

t_stk500_board::~t_stk500_board()
{
    // The serving thread sees m_stop within about one poll timeout in next_byte, so the join does
    // not wait on a tool that never writes.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The descriptors are closed only after the join, so the thread never uses a closed
    // descriptor.
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray t_stk500_board::flash() const
{
    const std::lock_guard lock(m_mutex);
    // The copy is taken under the lock, so the caller gets a consistent image while the thread
    // keeps writing.
    return QByteArray(reinterpret_cast<const char *>(m_flash.data()), qsizetype(m_flash.size()));
}

QByteArray t_stk500_board::eeprom() const
{
    const std::lock_guard lock(m_mutex);
    return QByteArray(reinterpret_cast<const char *>(m_eeprom.data()), qsizetype(m_eeprom.size()));
}

int t_stk500_board::pages_written(char memory) const
{
    const std::lock_guard lock(m_mutex);
    // Any letter other than 'E' gives the flash count.
    return memory == 'E' ? m_eeprom_pages : m_flash_pages;
}

int t_stk500_board::sessions_ended() const
{
    const std::lock_guard lock(m_mutex);
    return m_sessions_ended;
}

int t_stk500_board::next_byte()
{
    while (!m_stop) {
        // Polling with a timeout brings the loop back to test m_stop every poll_ms even when no
        // byte arrives.
        pollfd readable{m_master, POLLIN, 0};
        const int ready = ::poll(&readable, 1, poll_ms);
        if (ready <= 0 || !(readable.revents & POLLIN)) {
            // A pseudo-terminal whose other side is closed reports a hang-up until it is
            // opened again; wait for the next opening.
            if (ready > 0)
                ::usleep(poll_ms * 1000);
            continue;
        }
        uint8_t byte = 0;
        const ssize_t count = ::read(m_master, &byte, 1);
        if (count == 1)
            return byte;
        // EAGAIN, EINTR and EIO are retried. Any other read error ends serving with -1.
        if (count < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            return -1;
    }
    return -1;
}

bool t_stk500_board::next_bytes(std::vector<uint8_t> &bytes, size_t count)
{
    bytes.clear();
    while (bytes.size() < count) {
        const int byte = next_byte();
        // A stop or a read failure abandons the command, and bytes then holds only what arrived.
        if (byte < 0)
            return false;
        bytes.push_back(uint8_t(byte));
    }
    return true;
}

bool t_stk500_board::end_of_command()
{
    const int byte = next_byte();
    if (byte == sync_crc_eop)
        return true;
    // A byte that is not the end mark is consumed and answered with the not-in-sync word unless
    // the board is silent. The command's own answer is then not sent.
    if (byte >= 0 && !m_silent) {
        const uint8_t nosync = resp_stk_nosync;
        [[maybe_unused]] const ssize_t written = ::write(m_master, &nosync, 1);
    }
    return false;
}

void t_stk500_board::answer(const std::vector<uint8_t> &payload)
{
    if (m_silent)
        return;
    // Every answer is framed: a signature read sends in-sync, the three signature bytes, then ok.
    std::vector<uint8_t> bytes{resp_stk_insync};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(resp_stk_ok);
    size_t sent = 0;
    // Writing loops because write may take only part of the bytes. A stop ends it early.
    while (sent < bytes.size() && !m_stop) {
        const ssize_t count = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (count > 0)
            sent += size_t(count);
        else if (count < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

std::vector<uint8_t> &t_stk500_board::memory(char type)
{
    return type == 'E' ? m_eeprom : m_flash;
}

void t_stk500_board::serve()
{
    while (!m_stop) {
        const int command = next_byte();
        // A stop or read error ends the thread, which the destructor still joins.
        if (command < 0)
            return;
        run_command(uint8_t(command));
    }
}

void t_stk500_board::run_command(uint8_t command)
{
    std::vector<uint8_t> bytes;
    switch (command) {
    case cmnd_get_parameter: {
        if (!next_bytes(bytes, 1) || !end_of_command())
            return;
        // Answers as version 8.0 of a small serial bootloader does.
        const uint8_t value = bytes[0] == parm_sw_major ? 8 : bytes[0] == parm_sw_minor ? 0 : bytes[0] == parm_hw_ver ? 2 : 3;
        // Example: a request for the hardware version gets 2, and any unknown parameter gets 3.
        answer({value});
        return;
    }
    case cmnd_set_device:
        if (next_bytes(bytes, set_device_size) && end_of_command())
            answer();
        return;
    case cmnd_set_device_ext: {
        // Its first byte counts itself and the settings after it.
        if (!next_bytes(bytes, 1) || bytes[0] == 0)
            return;
        // The count is computed before next_bytes clears the vector, so a first byte of 5 means
        // four more bytes follow. A first byte of 0 was refused above, which keeps the subtraction
        // from wrapping.
        if (next_bytes(bytes, size_t(bytes[0]) - 1) && end_of_command())
            answer();
        return;
    }
    case cmnd_load_address: {
        if (!next_bytes(bytes, 2) || !end_of_command())
            return;
        // A word address for either memory, as the serial bootloaders take it.
        const std::lock_guard lock(m_mutex);
        // The low byte comes first, and the word address is doubled into bytes: 0x40 0x00 is word
        // 64, byte 128.
        m_address = uint32_t(bytes[0] | (bytes[1] << 8)) * 2;
        answer();
        return;
    }
    case cmnd_universal: {
        // An in-system programming instruction, as a programmer of the "stk500v1" kind (an
        // Arduino as ISP) sends them: the signature byte it names, the chip erase; any other
        // instruction answers 0.
        if (!next_bytes(bytes, 4) || !end_of_command())
            return;
        if (bytes[0] == isp_read_signature) {
            // The third byte picks the signature byte, and the modulo keeps any value in range: 4
            // gives the second byte.
            answer({signature[bytes[2] % signature.size()]});
            return;
        }
        if (bytes[0] == isp_chip_erase[0] && bytes[1] == isp_chip_erase[1]) {
            const std::lock_guard lock(m_mutex);
            // Only flash is erased; the EEPROM keeps its contents.
            m_flash.assign(flash_size, 0xff);
        }
        answer({0x00});
        return;
    }
    case cmnd_prog_page: {
        if (!next_bytes(bytes, 3))
            return;
        // The length is big-endian, unlike the address: 0x00 0x80 is 128 bytes.
        const size_t length = size_t(bytes[0] << 8 | bytes[1]);
        const char type = char(bytes[2]);
        std::vector<uint8_t> data;
        if (!next_bytes(data, length) || !end_of_command())
            return;
        {
            const std::lock_guard lock(m_mutex);
            std::vector<uint8_t> &target = memory(type);
            // Bytes past the end of the chosen memory are dropped. m_address is left unchanged, so
            // each page is written at the last loaded address.
            for (size_t i = 0; i < data.size() && m_address + i < target.size(); ++i)
                target[m_address + i] = data[i];
            // The page is counted even when none of its bytes fit inside the memory.
            ++(type == 'E' ? m_eeprom_pages : m_flash_pages);
        }
        answer();
        return;
    }
    case cmnd_read_page: {
        if (!next_bytes(bytes, 3) || !end_of_command())
            return;
        const size_t length = size_t(bytes[0] << 8 | bytes[1]);
        // Positions past the memory's end read as 0xFF, like erased memory.
        std::vector<uint8_t> data(length, 0xff);
        {
            const std::lock_guard lock(m_mutex);
            const std::vector<uint8_t> &source = memory(char(bytes[2]));
            for (size_t i = 0; i < length && m_address + i < source.size(); ++i)
                data[i] = source[m_address + i];
        }
        answer(data);
        return;
    }
    case cmnd_read_sign:
        if (end_of_command())
            answer(signature);
        return;
    case cmnd_chip_erase:
        if (end_of_command()) {
            const std::lock_guard lock(m_mutex);
            m_flash.assign(flash_size, 0xff);
            answer();
        }
        return;
    case cmnd_leave_progmode:
        if (end_of_command()) {
            {
                const std::lock_guard lock(m_mutex);
                // Counted under the lock because the test's thread reads it through
                // sessions_ended.
                ++m_sessions_ended;
            }
            answer();
        }
        return;
    case cmnd_get_sync:
    case cmnd_enter_progmode:
    default:
        // Sync, entering programming mode and anything unknown: in sync when the end mark
        // follows.
        if (end_of_command())
            answer();
        return;
    }
}
