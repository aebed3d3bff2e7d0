/*
 * Makes a new P-256 key and a self-signed X.509 v3 certificate for the loopback names, then writes
 * both in PEM through WriteFileAtomically. Small deleter structs tie each OpenSSL object to a
 * unique_ptr, so every early return frees what was made. The certificate's fields are set in one
 * chain of &&, so the first failing OpenSSL call skips the rest and yields a single message. Both
 * PEM texts are rendered in memory before either file is touched, so a failure up to that point
 * leaves both files as they were.
 */
#include "service/internal/self_signed_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "service/state_folder.h"

namespace sorvanel::service {
namespace {

// Deleters for unique_ptr. Each calls the matching OpenSSL free function, so the key, certificate,
// extension and memory BIO are released on any return path.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct ExtensionDeleter {
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Builds one v3 extension from its text form and appends it at the end (-1). The certificate is
// both issuer and subject in the context, which lets "hash" for the subject key identifier come
// from the certificate's own public key. X509_add_ext adds a copy, so the local extension is freed
// on return either way.
bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionDeleter> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

// The PEM text that `write` puts into a memory BIO; empty on failure.
template <typename Write>
std::string Pem(Write write) {
  // The memory BIO grows as `write` fills it. BIO_get_mem_data points into the BIO's own buffer,
  // so the text is copied into a std::string before the BIO is freed.
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || !write(bio.get())) return std::string();
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

bool MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile,
                               std::string* error) {
  // Both objects are checked together, and either one null stops before any field is set.
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertDeleter> cert(X509_new());
  if (!key || !cert) {
    *error = "cannot make a key for the certificate";
    return false;
  }
  // A random serial, so that a remade certificate never repeats an earlier one's.
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) {
    *error = "cannot make the certificate: no random bytes";
    return false;
  }
  serial[0] &= 0x7F;  // a positive number
  // BN_bin2bn reads the 8 bytes big-endian, so with the first byte at most 0x7F the serial lies
  // below 2^63. The BIGNUM is only a go-between: BN_to_ASN1_INTEGER writes into the certificate's
  // own serial field, so it is freed right after, whether or not that worked.
  BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serialSet = serialNumber != nullptr &&
                         BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert.get()));
  BN_free(serialNumber);

  X509_NAME* subject = X509_get_subject_name(cert.get());
  // Version value 2 means X.509 v3, which extensions need. notAfter lies 3650 * 24 * 3600 =
  // 315,360,000 seconds ahead, which fits in a long. The issuer is the subject itself. Signing
  // comes last because the signature covers every field set before it, extensions included.
  const bool made =
      serialSet && X509_set_version(cert.get(), 2) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kCertificateLifetimeDays * 24 * 3600) !=
          nullptr &&
      X509_set_pubkey(cert.get(), key.get()) == 1 &&
      X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("Sorvanel local service"),
                                 -1, -1, 0) == 1 &&
      X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                                 0) == 1 &&
      X509_set_issuer_name(cert.get(), subject) == 1 &&
      AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
      AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature") &&
      AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
      AddExtension(cert.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") &&
      X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!made) {
    *error = "cannot make the self-signed certificate";
    return false;
  }
  const std::string certPem =
      Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()) == 1; });
  // The key is written unencrypted (no cipher and no passphrase).
  const std::string keyPem = Pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  // Pem marks failure with an empty string, and a written PEM text is never empty.
  if (certPem.empty() || keyPem.empty()) {
    *error = "cannot write the self-signed certificate in PEM";
    return false;
  }
  // The key first: a certificate is never left beside a key that does not match it
  // for longer than the two renames.
  return WriteFileAtomically(keyFile, keyPem, 0600, error) &&
         WriteFileAtomically(certFile, certPem, 0644, error);
}

}  // namespace sorvanel::service
