// A certificate made for the run (server/test-certificate), for servers on this machine that speak
// TLS in tests and benchmarks.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// A throwaway certificate for 127.0.0.1 in a folder of its own, removed with it.
class TestCertificate {
 public:
  TestCertificate() {
    char folder[] = "/tmp/quelvo-certificate.XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    std::string make = std::string("bash ") + QUELVO_SERVER_DIR "/test-certificate " + folder_;
    if (std::system(make.c_str()) != 0) folder_.clear();
  }
  ~TestCertificate() {
    if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  bool made() const { return !folder_.empty(); }
  // The certificate alone: the authority a client trusts.
  std::string authority() const { return folder_ + "/certificate.pem"; }
  std::string key() const { return folder_ + "/key.pem"; }
  // The certificate with its key, as the proxy takes it.
  std::string bundle() const { return folder_ + "/proxy.pem"; }
  // The hash of its public key (base64 SHA-256), by which a browser can be told to trust it alone.
  std::string keyHash() const {
    std::string command = "openssl x509 -in " + authority() +
                          " -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64";
    std::string hash;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[128];
      while (std::fgets(buffer, sizeof buffer, pipe)) hash += buffer;
      pclose(pipe);
    }
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    return hash;
  }

 private:
  std::string folder_;
};

}  // namespace testing_support
