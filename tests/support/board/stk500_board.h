#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A board with a serial bootloader at the other end of a pseudo-terminal: our own small
// STK500 version 1 bootloader for an ATmega328P, the subset a programmer of the "arduino" kind
// speaks (sync, parameters, device settings, signature, load address, program page, read page,
// leave programming mode), and the signature and chip erase instructions a programmer of the
// "stk500v1" kind (an Arduino as ISP) sends as universal commands. What it is sent goes into a flash image and an EEPROM image, both
// erased (0xFF) at the start, so a program written through it can be run afterwards.
//
// The tool opens port_path() as it opens a real board's port. The bootloader answers on a
// thread of its own until the object goes; while it is silent (set_silent) it reads what
// comes and answers nothing, as a port without a board does.
class t_stk500_board
{
public:
    static constexpr int flash_size = 32 * 1024;
    static constexpr int eeprom_size = 1024;

    t_stk500_board();
    ~t_stk500_board();
    t_stk500_board(const t_stk500_board &) = delete;
    t_stk500_board &operator=(const t_stk500_board &) = delete;

    // False when no pseudo-terminal could be made.
    bool is_open() const { return m_master >= 0; }
    // The port the tool is given: the pseudo-terminal's device path (/dev/pts/N).
    const QString &port_path() const { return m_port_path; }

    void set_silent(bool silent) { m_silent = silent; }

    QByteArray flash() const;
    QByteArray eeprom() const;
    // The pages written per memory ('F' flash, 'E' EEPROM) since the start.
    int pages_written(char memory) const;
    // How often the programmer left programming mode.
    int sessions_ended() const;

private:
    void serve();
    // The next byte the tool sent; -1 once the board is being stopped.
    int next_byte();
    bool next_bytes(std::vector<uint8_t> &bytes, size_t count);
    // The command's end mark: true when it came, else the board answers "not in sync".
    bool end_of_command();
    void answer(const std::vector<uint8_t> &payload = {});
    void run_command(uint8_t command);
    std::vector<uint8_t> &memory(char type);

    int m_master = -1;
    int m_slave = -1; // kept open, so the port stays while the tool opens and closes it
    QString m_port_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};

    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_flash;
    std::vector<uint8_t> m_eeprom;
    uint32_t m_address = 0; // byte address of the next page
    int m_flash_pages = 0;
    int m_eeprom_pages = 0;
    int m_sessions_ended = 0;

    std::thread m_thread; // last: starts once everything above is made
};
