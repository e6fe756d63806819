/*
 * Converts ad formats to names and back; the reverse lookup compares against AdFormatName itself,
 * so both directions share one spelling, matching is case-sensitive and unknown names give
 * nullopt.
 */
#include "engine/ads.h"

namespace eng {

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::AppOpen: return "appOpen";
    case AdFormat::Rewarded: return "rewarded";
  }
  return "?";
}

std::optional<AdFormat> AdFormatFromName(const std::string& name) {
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::AppOpen, AdFormat::Rewarded})
    if (name == AdFormatName(f)) return f;
  return std::nullopt;
}

}  // namespace eng
