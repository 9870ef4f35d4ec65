# Every external library is found here once; layers link the imported targets.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Svg SvgWidgets Network Concurrent Multimedia PrintSupport Test LinguistTools)
find_package(Threads REQUIRED)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(Boost 1.74 REQUIRED)
find_package(HDF5 REQUIRED COMPONENTS C)
find_package(ZLIB REQUIRED)
find_package(QCustomPlotQt6 QUIET)
find_package(Qt6Keychain QUIET)
# The embedded interpreter is Debian's own Python, not another python3 that may come first on PATH.
if(EXISTS /usr/bin/python3 AND NOT Python3_EXECUTABLE)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter Development.Embed)

# Debian 12's libzip CMake config needs the zipcmp tool; pkg-config works everywhere.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(BLOSC REQUIRED IMPORTED_TARGET blosc)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
# FFTW's threaded planner, driven by our executor through its loop callback (no threads of its own).
find_library(FFTW3_THREADS_LIBRARY fftw3_threads REQUIRED HINTS ${FFTW3_LIBRARY_DIRS})
pkg_check_modules(MATIO REQUIRED IMPORTED_TARGET matio)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(MD4C_HTML REQUIRED IMPORTED_TARGET md4c-html)

if(NOT TARGET tvn::hdf5)
  add_library(tvn_hdf5_iface INTERFACE)
  target_include_directories(tvn_hdf5_iface SYSTEM INTERFACE ${HDF5_C_INCLUDE_DIRS} ${HDF5_INCLUDE_DIRS})
  target_link_libraries(tvn_hdf5_iface INTERFACE ${HDF5_C_LIBRARIES} ${HDF5_LIBRARIES})
  target_compile_definitions(tvn_hdf5_iface INTERFACE H5_USE_110_API)
  add_library(tvn::hdf5 ALIAS tvn_hdf5_iface)
endif()

if(TVN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TVN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
