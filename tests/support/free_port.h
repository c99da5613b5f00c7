#pragma once

#include <QTcpServer>

// A loopback port no one listens on at the moment of the call.
inline quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
