#pragma once
// A web server on 127.0.0.1 for the web client's tests: plain or TLS (with a certificate
// made for the test and trusted only by the client that is told so).

#include <httplib.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace mr::test {

/// A self-signed certificate for 127.0.0.1 and its key, written to a scratch folder.
class TestCertificate {
public:
    TestCertificate() {
        dir_ = std::filesystem::temp_directory_path() /
               ("mr_tls_" + std::to_string(::getpid()) + "_" + std::to_string(++counter()));
        std::filesystem::create_directories(dir_);
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        X509_sign(cert, key, EVP_sha256());
        if (FILE* f = std::fopen(cert_file().c_str(), "w")) {
            PEM_write_X509(f, cert);
            std::fclose(f);
        }
        if (FILE* f = std::fopen(key_file().c_str(), "w")) {
            PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(f);
        }
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    ~TestCertificate() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string cert_file() const { return (dir_ / "cert.pem").string(); }
    std::string key_file() const { return (dir_ / "key.pem").string(); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
};

/// An httplib server on a free loopback port, served from its own thread.
class LoopbackServer {
public:
    /// Plain http.
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
    /// https with `cert`.
    explicit LoopbackServer(const TestCertificate& cert)
        : server_(std::make_unique<httplib::SSLServer>(cert.cert_file().c_str(),
                                                       cert.key_file().c_str())),
          tls_(true) {}
    ~LoopbackServer() { stop(); }

    httplib::Server& routes() { return *server_; }
    /// Starts listening; the routes are set before.
    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    std::string url(const std::string& path) const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
               path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace mr::test
