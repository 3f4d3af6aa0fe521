#pragma once
// The certificate chain and key that new TLS handshakes get, read from PEM
// files and replaceable while serving. The handshake callback has no context
// argument, so there is one per process.

#include <gnutls/abstract.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct TlsPair;

class TlsIdentity {
public:
    static TlsIdentity& Get();
    // Reads both files and gives new handshakes that pair; on failure (with
    // `error`) the pair served so far stays.
    bool Load(const std::string& certPath, const std::string& keyPath, std::string& error);
    // A gnutls_certificate_retrieve_function2.
    static int Retrieve(gnutls_session_t, const gnutls_datum_t*, int, const gnutls_pk_algorithm_t*, int,
                        gnutls_pcert_st** chain, unsigned* length, gnutls_privkey_t* key);

private:
    using Clock = std::chrono::steady_clock;
    std::mutex _mutex;
    std::unique_ptr<TlsPair> _current;
    // A replaced pair is kept a minute: a handshake that picked it is over by
    // then (requests must arrive whole within HttpLimits::requestSeconds).
    std::vector<std::pair<Clock::time_point, std::unique_ptr<TlsPair>>> _retired;
};
