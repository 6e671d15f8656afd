// The proxy in front of several channel servers, for tests and benchmarks: server/proxy (HAProxy) on
// a port of the caller's own network namespace, with a certificate made for the run; and what its
// health checks say of each server.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/script_process.h"
#include "support/test_certificate.h"

namespace testing_support {

class ProxyServer {
 public:
  // In front of the servers on these local ports, taking wss:// on port. Proxies that share where
  // each room is are each given their own name and peer port, and all of them in peers. quiet: it
  // writes nothing (servers going down and up).
  struct Peering {
    std::string name;
    std::string peers;  // name=127.0.0.1:port,...
  };
  ProxyServer(int port, std::vector<int> serverPorts, const TestCertificate& certificate, Peering peering = {},
              bool quiet = false)
      : port_(port), quiet_(quiet), certificate_(certificate.bundle()), peering_(std::move(peering)) {
    for (int serverPort : serverPorts) {
      if (!servers_.empty()) servers_ += ',';
      servers_ += "127.0.0.1:";
      servers_ += std::to_string(serverPort);
    }
    socket_ = "/tmp/quelvo-proxy-" + std::to_string(getpid()) + "-" + std::to_string(port) + ".sock";
  }

  // True when the proxy takes connections, within 30 s.
  bool start() {
    ScriptProcess::Environment environment = {{"QUELVO_PROXY_SERVERS", servers_},
                                              {"QUELVO_PROXY_CERT", certificate_},
                                              {"QUELVO_PROXY_BIND", "127.0.0.1:" + std::to_string(port_)},
                                              {"QUELVO_PROXY_SOCKET", socket_}};
    if (!peering_.name.empty()) {
      environment.push_back({"QUELVO_PROXY_NAME", peering_.name});
      environment.push_back({"QUELVO_PROXY_PEERS", peering_.peers});
    }
    script_.start(QUELVO_SERVER_DIR "/proxy", environment, quiet_);
    return WaitForLocalPort(port_);
  }
  void stop() { script_.stop(); }
  std::string url() const { return "wss://127.0.0.1:" + std::to_string(port_); }

  // What the proxy answers to a command on its admin socket ("show table servers", ...).
  std::string ask(const std::string& command) const {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::string line = command + "\n";
      if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        char buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
          answer.append(buffer, static_cast<std::size_t>(got));
      }
    }
    close(fd);
    return answer;
  }
  // Whether the proxy's health checks have the server (its place in the list: 1, 2, ...) up: in
  // "show servers state", its operational state (the sixth field) is 2, running.
  bool serverUp(int place) const {
    std::istringstream state(ask("show servers state servers"));
    for (std::string line; std::getline(state, line);) {
      std::istringstream fields(line);
      std::string backendId, backend, id, name, address, operational;
      fields >> backendId >> backend >> id >> name >> address >> operational;
      if (backend == "servers" && id == std::to_string(place)) return operational == "2";
    }
    return false;
  }

 private:
  int port_;
  bool quiet_;
  std::string certificate_, servers_, socket_;
  Peering peering_;
  ScriptProcess script_;
};

}  // namespace testing_support
