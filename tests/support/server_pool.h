// Several channel servers behind proxies that share where each room is, in the caller's own network
// namespace, for tests and benchmarks: server i (0, 1, ...) on port 8201 + i with media ports of its
// own, proxy j on 8443 + j with a certificate made for the run. And which servers hold a room.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/janus_server.h"
#include "support/proxy_server.h"
#include "support/room_client.h"
#include "support/test_certificate.h"

namespace testing_support {

class ServerPool {
 public:
  // quiet: the servers and proxies write nothing (a benchmark's figures stay readable).
  ServerPool(int servers, int proxies, bool quiet = false) {
    std::vector<int> ports;
    std::string peers;
    for (int i = 0; i < servers; ++i) {
      int first = 20000 + 1000 * i;
      servers_.push_back(
          std::make_unique<JanusServer>(8201 + i, quiet, std::to_string(first) + "-" + std::to_string(first + 999)));
      ports.push_back(8201 + i);
    }
    for (int j = 0; j < proxies; ++j) {
      if (!peers.empty()) peers += ',';
      peers += PeerName(j);
      peers += "=127.0.0.1:";
      peers += std::to_string(10001 + j);
    }
    for (int j = 0; j < proxies; ++j) {
      ProxyServer::Peering peering;
      if (proxies > 1) peering = {PeerName(j), peers};
      proxies_.push_back(std::make_unique<ProxyServer>(8443 + j, ports, certificate_, peering, quiet));
    }
  }

  // Starts every server and proxy; false when one did not start or there is no certificate.
  bool start() {
    if (!certificate_.made()) return false;
    for (auto& server : servers_)
      if (!server->start()) return false;
    for (auto& proxy : proxies_)
      if (!proxy->start()) return false;
    return true;
  }
  JanusServer& server(int i) { return *servers_[static_cast<std::size_t>(i)]; }
  ProxyServer& proxy(int j) { return *proxies_[static_cast<std::size_t>(j)]; }
  int servers() const { return static_cast<int>(servers_.size()); }
  const TestCertificate& certificate() const { return certificate_; }

  // The servers that hold the room, each asked directly; a server that is down holds none.
  std::vector<int> holding(const std::string& room) {
    std::vector<int> holding;
    for (int i = 0; i < servers(); ++i)
      if (RoomClient(server(i).url()).exists(room) == 1) holding.push_back(i);
    return holding;
  }
  // Whether every proxy's health checks have server i up.
  bool seenUp(int i) {
    for (auto& proxy : proxies_)
      if (!proxy->serverUp(i + 1)) return false;
    return true;
  }

 private:
  static std::string PeerName(int j) { return "proxy" + std::to_string(j + 1); }

  TestCertificate certificate_;  // before the proxies, which are made with it
  std::vector<std::unique_ptr<JanusServer>> servers_;
  std::vector<std::unique_ptr<ProxyServer>> proxies_;
};

}  // namespace testing_support
