#pragma once
#include <cstdint>
#include <netinet/in.h>

// 127.0.0.1:port as the socket calls take it.
sockaddr_in LoopbackAddress(uint16_t port);
// A listening socket on 127.0.0.1 at a port the system chose (told in `port`), with `backlog`.
int ListenOnLoopback(uint16_t& port, int backlog);
// A client socket connected to 127.0.0.1:port; -1 when nothing accepted it.
int ConnectToLoopback(uint16_t port);
