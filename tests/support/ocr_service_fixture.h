// Test fixture: the loopback recognition service (ocr_test_service.h) with the client
// library's configuration pointed at it for the test, and what a test of the exact
// requests needs: scripted replies, the requests since a mark, stopping the service.
// Header-only; a test that uses it links sorvanel_ocr_test_service and sorvanel_client.
#ifndef SORVANEL_TESTS_SUPPORT_OCR_SERVICE_FIXTURE_H_
#define SORVANEL_TESTS_SUPPORT_OCR_SERVICE_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ocr_test_service.h"
#include "tests/support/service_config_scope.h"

namespace sorvanel::test {

class OcrServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<OcrTestService>();
    ASSERT_TRUE(service_->ok());
    config_ = std::make_unique<ServiceConfigScope>(service_->host(), service_->caFile());
  }

  void TearDown() override {
    service_.reset();
    config_.reset();
  }

  // Answers requests whose target starts with `pathPrefix` with status 200 and `body`.
  void Answer(const std::string& pathPrefix, const std::string& body) {
    service_->Answer(pathPrefix, body);
  }

  // The requests since the start or the last ClearRequests, in order of arrival.
  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> all = service_->Requests();
    all.erase(all.begin(),
              all.begin() + static_cast<std::ptrdiff_t>(std::min(cleared_, all.size())));
    return all;
  }
  void ClearRequests() { cleared_ = service_->RequestCount(); }
  // The latest of them; nullopt when none has arrived, for a test to assert on first.
  std::optional<RecordedRequest> LastRequest() const {
    std::vector<RecordedRequest> all = Requests();
    if (all.empty()) return std::nullopt;
    return std::move(all.back());
  }

  static bool HasHeader(const RecordedRequest& request, const std::string& line) {
    return std::find(request.headerLines.begin(), request.headerLines.end(), line) !=
           request.headerLines.end();
  }

  // Stops the service; the configuration keeps pointing at its port, which then refuses.
  void StopService() { service_->Stop(); }

  std::unique_ptr<OcrTestService> service_;

 private:
  std::unique_ptr<ServiceConfigScope> config_;
  std::size_t cleared_ = 0;
};

}  // namespace sorvanel::test

#endif  // SORVANEL_TESTS_SUPPORT_OCR_SERVICE_FIXTURE_H_
