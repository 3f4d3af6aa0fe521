/*
 * Loads a PEM certificate chain and private key into GnuTLS objects and hands them to handshakes.
 * Load builds a complete pair first and swaps it in under the mutex only when every step worked;
 * Retrieve copies out raw pointers to the current pair under the same mutex. Because those
 * pointers outlive the lock, a replaced pair moves to a retired list instead of being freed at
 * once.
 */
#include "tls_identity.h"

#include <gnutls/gnutls.h>

#include <fstream>
#include <sstream>

// A certificate chain and its key as the TLS handshake wants them.
struct TlsPair {
    std::vector<gnutls_pcert_st> chain;
    gnutls_privkey_t key = nullptr;
    ~TlsPair() {
        for (auto& c : chain) gnutls_pcert_deinit(&c);
        if (key) gnutls_privkey_deinit(key);
    }
};

namespace {

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return bool(f) || f.eof();
}

std::unique_ptr<TlsPair> LoadTlsPair(const std::string& certPath, const std::string& keyPath,
                                     std::string& error) {
    std::string cert, key;
    if (!ReadFile(certPath, cert)) return error = "cannot read " + certPath, nullptr;
    if (!ReadFile(keyPath, key)) return error = "cannot read " + keyPath, nullptr;
    gnutls_datum_t certData{reinterpret_cast<unsigned char*>(cert.data()), unsigned(cert.size())};
    gnutls_datum_t keyData{reinterpret_cast<unsigned char*>(key.data()), unsigned(key.size())};

    // The credentials call checks that the key belongs to the certificate.
    gnutls_certificate_credentials_t check;
    gnutls_certificate_allocate_credentials(&check);
    int rc =
        gnutls_certificate_set_x509_key_mem2(check, &certData, &keyData, GNUTLS_X509_FMT_PEM, nullptr, 0);
    gnutls_certificate_free_credentials(check);
    if (rc < 0) return error = std::string("TLS certificate and key: ") + gnutls_strerror(rc), nullptr;

    auto pair = std::make_unique<TlsPair>();
    // Room for 16 certificates; the import sets count to the number it read, so a chain of 2
    // shrinks the vector from 16 to 2.
    unsigned count = 16;
    pair->chain.resize(count);
    rc = gnutls_pcert_list_import_x509_raw(pair->chain.data(), &count, &certData, GNUTLS_X509_FMT_PEM, 0);
    if (rc < 0) {
        // The failed import left no usable entries, so they are dropped before the destructor
        // would deinit them.
        pair->chain.clear();
        return error = std::string("TLS certificate: ") + gnutls_strerror(rc), nullptr;
    }
    pair->chain.resize(count);
    gnutls_privkey_init(&pair->key);
    rc = gnutls_privkey_import_x509_raw(pair->key, &keyData, GNUTLS_X509_FMT_PEM, nullptr, 0);
    if (rc < 0) return error = std::string("TLS key: ") + gnutls_strerror(rc), nullptr;
    return pair;
}

}  // namespace

TlsIdentity& TlsIdentity::Get() {
    static TlsIdentity identity;
    return identity;
}

bool TlsIdentity::Load(const std::string& certPath, const std::string& keyPath, std::string& error) {
    auto pair = LoadTlsPair(certPath, keyPath, error);
    if (!pair) return false;
    std::lock_guard lock(_mutex);
    auto now = Clock::now();
    // Pruning happens only here: a pair retired at second 0 survives a Load at second 30 and goes
    // at one at second 90.
    std::erase_if(_retired, [&](const auto& r) { return now - r.first > std::chrono::minutes(1); });
    if (_current) _retired.emplace_back(now, std::move(_current));
    _current = std::move(pair);
    return true;
}

int TlsIdentity::Retrieve(gnutls_session_t, const gnutls_datum_t*, int, const gnutls_pk_algorithm_t*, int,
                          gnutls_pcert_st** chain, unsigned* length, gnutls_privkey_t* key) {
    TlsIdentity& self = Get();
    std::lock_guard lock(self._mutex);
    // Before the first successful Load there is nothing to offer, and a nonzero result makes the
    // handshake fail.
    if (!self._current) return -1;
    *chain = self._current->chain.data();
    *length = unsigned(self._current->chain.size());
    *key = self._current->key;
    return 0;
}
