// The model's tables, sized from the capacities of the parameter block when
// a form is built (or given another block): a row of elements, a table of
// rows, and a table of tables. Each owns its elements and copies them whole.
// A row reads as a pointer to its first element, so `t[i]`, `t + n` and
// passing it where an array was passed read as they did for a fixed array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace tess {

template <class T>
class Row {
 public:
  Row() = default;
  explicit Row(int n, const T& v = T{}) { Assign(n, v); }
  Row(const Row& o) { *this = o; }
  Row(Row&& o) noexcept : p_(std::move(o.p_)), n_(o.n_) { o.n_ = 0; }
  Row& operator=(const Row& o) {
    if (this != &o) {
      if (n_ != o.n_) {
        p_.reset(o.n_ > 0 ? new T[static_cast<std::size_t>(o.n_)] : nullptr);
        n_ = o.n_;
      }
      std::copy(o.begin(), o.end(), begin());
    }
    return *this;
  }
  Row& operator=(Row&& o) noexcept {
    p_ = std::move(o.p_);
    n_ = o.n_;
    if (this != &o) o.n_ = 0;
    return *this;
  }
  // n elements, each v.
  void Assign(int n, const T& v = T{}) {
    n = std::max(n, 0);
    if (n != n_) {
      p_.reset(n > 0 ? new T[static_cast<std::size_t>(n)] : nullptr);
      n_ = n;
    }
    std::fill(begin(), end(), v);
  }
  operator T*() { return p_.get(); }
  operator const T*() const { return p_.get(); }
  T* data() { return p_.get(); }
  const T* data() const { return p_.get(); }
  T* begin() { return p_.get(); }
  T* end() { return p_.get() + n_; }
  const T* begin() const { return p_.get(); }
  const T* end() const { return p_.get() + n_; }
  int size() const { return n_; }

 private:
  std::unique_ptr<T[]> p_;
  int n_ = 0;
};

// rows x cols elements; t[r] is row r (a pointer to its first element).
template <class T>
class Table {
 public:
  void Assign(int rows, int cols, const T& v = T{}) {
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    e_.Assign(rows_ * cols_, v);
  }
  T* operator[](int r) { return e_.data() + static_cast<std::ptrdiff_t>(r) * cols_; }
  const T* operator[](int r) const { return e_.data() + static_cast<std::ptrdiff_t>(r) * cols_; }
  // Every element, row after row.
  T* begin() { return e_.begin(); }
  T* end() { return e_.end(); }
  const T* begin() const { return e_.begin(); }
  const T* end() const { return e_.end(); }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  Row<T> e_;
  int rows_ = 0, cols_ = 0;
};

// planes x rows x cols elements; t[p][r] is row r of plane p.
template <class T>
class Table3 {
 public:
  struct Plane {
    T* p;
    int cols;
    T* operator[](int r) const { return p + static_cast<std::ptrdiff_t>(r) * cols; }
  };
  struct ConstPlane {
    const T* p;
    int cols;
    const T* operator[](int r) const { return p + static_cast<std::ptrdiff_t>(r) * cols; }
  };
  void Assign(int planes, int rows, int cols, const T& v = T{}) {
    planes_ = std::max(planes, 0);
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    e_.Assign(planes_ * rows_ * cols_, v);
  }
  Plane operator[](int p) {
    return {e_.data() + static_cast<std::ptrdiff_t>(p) * rows_ * cols_, cols_};
  }
  ConstPlane operator[](int p) const {
    return {e_.data() + static_cast<std::ptrdiff_t>(p) * rows_ * cols_, cols_};
  }
  T* begin() { return e_.begin(); }
  T* end() { return e_.end(); }
  int Cols() const { return cols_; }

 private:
  Row<T> e_;
  int planes_ = 0, rows_ = 0, cols_ = 0;
};

}  // namespace tess
