#include "archive/set_assembler.hpp"

namespace buoyspec {
namespace {

Step conflict(std::string_view text) {
  Step s;
  s.kind = Step::Kind::Conflict;
  s.conflict.text = text;
  return s;
}

Step conflict(std::string_view text, std::int32_t first, std::int32_t second) {
  Step s = conflict(text);
  s.conflict.values[0] = first;
  s.conflict.values[1] = second;
  s.conflict.value_count = 2;
  return s;
}

Step of_kind(Step::Kind kind) {
  Step s;
  s.kind = kind;
  return s;
}

}  // namespace

LineUse select_line(const Window& window, std::int32_t stamp, std::int32_t hh) {
  if (stamp < window.first_stamp) return LineUse::PassOver;
  if (stamp > window.last_stamp) return LineUse::EndOfWindow;
  return hh % window.interval_hours == 0 ? LineUse::Use : LineUse::PassOver;
}

void even_out_bands(BandSet& bands, int i_band_count, int k_band_count) {
  if (i_band_count >= k_band_count) return;
  float r1 = 0, r2 = 0, alpha1 = 0, alpha2 = 0;
  if (i_band_count >= 1) {
    r1 = bands.r1[i_band_count];
    r2 = bands.r2[i_band_count];
    alpha1 = bands.alpha1_from_deg[i_band_count];
    alpha2 = bands.alpha2_from_deg[i_band_count];
  }
  for (int j = i_band_count + 1; j <= k_band_count; ++j) {
    bands.r1[j] = r1;
    bands.r2[j] = r2;
    bands.alpha1_from_deg[j] = alpha1;
    bands.alpha2_from_deg[j] = alpha2;
  }
}

SetAssembler::SetAssembler(const Window& window, const LineDecoder& decoder)
    : window_(window), decoder_(decoder) {}

// The step of a line the window or the interval leaves unused: passed over,
// or the end of the run; nothing for a line to use.
std::optional<Step> SetAssembler::unused(std::int32_t stamp, std::int32_t hh) const {
  switch (select_line(window_, stamp, hh)) {
    case LineUse::EndOfWindow: return of_kind(Step::Kind::EndOfWindow);
    case LineUse::PassOver: return Step{};
    case LineUse::Use: break;
  }
  return std::nullopt;
}

Step SetAssembler::complete() {
  even_out_bands(bands_, i_band_count_, k_band_count_);
  state_ = SetState::Idle;
  Step s = of_kind(Step::Kind::SetComplete);
  s.set = {i_stamp_, k_band_count_, latest_date_};
  return s;
}

// A set completed from its 'I' bands alone has as many bands as they, and
// carries their stamp.
Step SetAssembler::complete_from_i_bands() {
  k_stamp_ = i_stamp_;
  k_band_count_ = i_band_count_;
  hour_band_count_ = i_band_count_;
  return complete();
}

Step SetAssembler::on_a_line(const ARecord& line) {
  hour_band_count_ = line.band_count;
  hour_band_count_known_ = true;
  hour_stamp_ = line.stamp;
  if (state_ == SetState::Pending && mode_ == CompletionMode::ByKLines) {
    // The hour's 'I' bands were never completed by 'K' lines: from now on
    // sets are completed from 'I' lines alone, at this band count.
    i_only_band_count_ = i_band_count_;
    mode_ = CompletionMode::IOnly;
    return complete_from_i_bands();
  }
  return {};
}

Step SetAssembler::on_b_line(const MetRecord& line) {
  met_stamp_ = line.stamp;
  latest_date_ = line.fields.date;
  // Tested before the window: it applies to every 'B' line.
  if (met_stamp_ != hour_stamp_) return conflict("id0, idi (conflict) = ", hour_stamp_, met_stamp_);
  if (const auto skip = unused(met_stamp_, line.fields.date.hh)) return *skip;
  return of_kind(Step::Kind::HandleMetLine);
}

void SetAssembler::open_hour() {
  i_band_count_ = 0;
  k_band_count_ = 0;
  state_ = SetState::Idle;
}

Step SetAssembler::on_i_line(const SpectralTail& line, const TextOrigin& origin) {
  i_stamp_ = line.stamp;
  latest_date_ = line.date;
  if (const auto skip = unused(i_stamp_, line.date.hh)) return *skip;
  if (i_stamp_ != met_stamp_) return conflict("istamp, idi (conflict) = ", i_stamp_, met_stamp_);
  const int first = i_band_count_ + 1;
  i_band_count_ += line.band_count;
  // Tested before anything of the line is stored.
  if (i_band_count_ > kMaxBands) return conflict("icount2 > 99 (conflict)");
  decoder_.store_i_bands(line.band_text, origin, line.band_count, first, bands_);
  state_ = SetState::Pending;
  if (mode_ == CompletionMode::IOnly && i_band_count_ == i_only_band_count_)
    return complete_from_i_bands();
  return {};
}

Step SetAssembler::on_k_line(const SpectralTail& line, const TextOrigin& origin) {
  k_stamp_ = line.stamp;
  latest_date_ = line.date;
  if (const auto skip = unused(k_stamp_, line.date.hh)) return *skip;
  const int first = k_band_count_ + 1;
  k_band_count_ += line.band_count;
  // The bands are stored before the stamps are compared: a 'K' line of
  // another hour still leaves its values in the arrays.
  decoder_.store_k_bands(line.band_text, origin, line.band_count, first, bands_);
  if (k_stamp_ != i_stamp_) return {};
  if (k_band_count_ > kMaxBands) return conflict("icount4 > 99 (conflict)");
  if (!hour_band_count_known_ || k_band_count_ != hour_band_count_) return {};
  return complete();
}

}  // namespace buoyspec
