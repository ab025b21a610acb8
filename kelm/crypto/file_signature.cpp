/*
 * Checks a file's appended signature in two independent steps: check_signature verifies it against
 * the configured CA file, and check_signer compares the signer's name. The public functions first
 * make sure the file exists, then run one step or both. Each step stops at the first failure and
 * writes its reason only if the caller passed a string. The CA path is the one shared state,
 * guarded by its own mutex.
 */
#include "kelm/crypto/file_signature.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "kelm/config_singleton.h"
#include "kelm/crypto/appended_signature.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_version.h"
#include "kelm/system/system_folders.h"

namespace kelm::crypto {
namespace {

std::mutex ca_file_lock;
// No value means not set yet, which differs from a path set to empty: an empty one is kept and
// does not bring the configuration back.
std::optional<std::string> ca_file;  // under ca_file_lock

void set_reason(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
}

bool is_readable_file(const std::string& path, std::string* reason) {
    if (!path.empty() && system::file_exists(path)) return true;
    set_reason(reason, "Empty file name or missing file. " + path);
    return false;
}

// The Windows check's texts for its results.
std::string trust_reason(const signature_verdict& verdict) {
    switch (verdict.result) {
    case trust_result::no_signature:
        return verdict.error_text.empty() ? " is not digitally signed." : verdict.error_text;
    case trust_result::explicit_distrust:
        return "The signing entity is explicitly distrusted or the signing certificate was revoked.";
    default: {
        char value[16];
        // An unsigned value has at most eight hex digits, so it fits with its terminator.
        std::snprintf(value, sizeof(value), "%x", static_cast<unsigned>(verdict.result));
        return std::string("WinVerifyTrust returned : ") + value;
    }
    }
}

bool check_signature(const appended_signature& signature, const std::string& path, std::string* reason) {
    const signature_verdict verdict = signature.verify(get_signature_ca_file());
    if (verdict.result == trust_result::trusted) return true;
    set_reason(reason, "Verifying signature for '" + path + "'. " + trust_reason(verdict));
    return false;
}

bool check_signer(const appended_signature& signature, const std::string& expected, std::string* reason) {
    if (!signature.is_readable()) {
        set_reason(reason, "CryptQueryObject failed.");
        return false;
    }
    const std::string name = signature.signer_name();
    // An empty name fails before the comparison, so an empty expected name can never match.
    if (name.empty()) {
        set_reason(reason, "CertEnumCertificatesInStore failed.");
        return false;
    }
    if (name == expected) return true;
    set_reason(reason, "File was signed by : " + name + ". Expected : " + expected);
    return false;
}

}  // namespace

void set_signature_ca_file(const std::string& path) {
    const std::lock_guard lock(ca_file_lock);
    ca_file = path;
}

std::string get_signature_ca_file() {
    const std::lock_guard lock(ca_file_lock);
    // The configuration is asked once and its answer kept. This happens under the lock, which is
    // not recursive, so the configuration code must not call back into these two functions.
    if (!ca_file) ca_file = config_singleton::instance().get_signature_ca_file();
    return *ca_file;
}

bool verify_file_signature(const std::string& path, std::string* reason) {
    return is_readable_file(path, reason) && check_signature(appended_signature::from_file(path), path, reason);
}

bool is_file_signed_by(const std::string& path, const std::string& expected, std::string* reason) {
    return is_readable_file(path, reason) && check_signer(appended_signature::from_file(path), expected, reason);
}

bool verify_file_signer(const std::string& path, std::string* reason) {
    if (!is_readable_file(path, reason)) return false;
    const appended_signature signature = appended_signature::from_file(path);
    // Validity comes first, so a wrong signer is reported only for a file whose signature holds.
    return check_signature(signature, path, reason) &&
           check_signer(signature, system::get_file_company_name(system::get_executable_path()), reason);
}

}  // namespace kelm::crypto
