// The files of an export that writes one file per band layout: FILE for the
// run's first layout, FILE-2 for the next (layout_file_path), each made and
// staged when the first hour of its layout comes (or at start, the first).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/exports.hpp"

namespace buoyspec {

// `File` is staged by `stage()`.
template <class File>
class PerLayoutFiles {
 public:
  using Make = std::function<std::unique_ptr<File>(const std::string& path)>;

  PerLayoutFiles(std::string path, Make make) : path_(std::move(path)), make_(std::move(make)) {}

  std::string path_of(int index) const { return layout_file_path(path_, index); }

  // The file of layout `index`, made and staged with those before it that
  // are not yet.
  File& of(int index) {
    while (files_.size() <= static_cast<std::size_t>(index)) {
      std::unique_ptr<File> f = make_(path_of(static_cast<int>(files_.size())));
      f->stage();
      files_.push_back(std::move(f));
    }
    return *files_[static_cast<std::size_t>(index)];
  }
  // The file of the layout an hour goes to (the first without one).
  File& of(const BandLayout* layout) { return of(layout ? layout->index : 0); }

  // Every file made, in the order of the layouts.
  template <class F>
  void each(F&& f) {
    for (const auto& file : files_) f(*file);
  }

 private:
  std::string path_;
  Make make_;
  std::vector<std::unique_ptr<File>> files_;
};

}  // namespace buoyspec
