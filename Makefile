# Quorvalex: `make run` sets up, builds and starts; `make test` sets up, builds and runs every test.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# Debian 12 packages the build, the tests and the running program need (xdg-open
# opens links, exports and folders with the desktop's applications; pkexec runs the
# root-side step of an update, and the package test installs the package for real). The office suite,
# Poppler, qpdf, tesseract and the packaging validators judge written files in tests only
# (the office suite's Math module reads the equations of written DOCX files); Netpbm, libtiff's
# and OpenJPEG's tools make scans as phones and scanners store them.
APT_PACKAGES := build-essential pkg-config cmake \
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev \
  libglib2.0-dev libglib2.0-dev-bin libx11-dev libssl-dev libsodium-dev libcmark-gfm-dev libcmark-gfm-extensions-dev \
  libgtest-dev libgmock-dev nodejs npm \
  chromium webkit2gtk-driver xvfb xauth dbus dbus-daemon xdg-utils \
  tinyproxy microsocks openssl python3 ca-certificates fonts-dejavu-core \
  libreoffice-writer-nogui libreoffice-math-nogui libreoffice-calc-nogui libreoffice-impress-nogui \
  poppler-utils qpdf libxml2-utils unzip zip fonts-wqy-zenhei \
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-osd \
  netpbm libtiff-tools libopenjp2-tools \
  minisign desktop-file-utils appstream dpkg-dev xclip pkexec

.PHONY: all setup deps build run test test-native test-page test-e2e bench deb clean

# The front end's build and tests run on the installed Node.js when it is recent enough,
# else on the one config/node/ensure-node fetched into the build folder.
WITH_NODE = PATH="$(abspath $(BUILD_DIR))/node/bin:$$PATH"

all: build

# A Node.js that brings its own npm (not from Debian) conflicts with Debian's npm: an
# installed node and npm count as present.
deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  case $$p in \
	    nodejs) command -v node >/dev/null 2>&1 && continue;; \
	    npm) command -v npm >/dev/null 2>&1 && continue;; \
	  esac; \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
	@config/node/ensure-node $(abspath $(BUILD_DIR))/node

frontend/node_modules/.package-lock.json: frontend/package-lock.json | deps
	cd frontend && $(WITH_NODE) npm ci --no-audit --no-fund

setup: deps frontend/node_modules/.package-lock.json

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(WITH_NODE) cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quorvalex

test: build test-native test-page test-e2e

test-native:
	$(WITH_NODE) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-page:
	cd frontend && $(WITH_NODE) npx tsc --noEmit && $(WITH_NODE) npx vitest run --project unit --project browser --passWithNoTests

test-e2e:
	cd frontend && QUORVALEX_BINARY=$(abspath $(BUILD_DIR))/quorvalex $(WITH_NODE) npx vitest run --project e2e --passWithNoTests

# The Debian package, in $(BUILD_DIR)/packages/.
deb: build
	cmake --build $(BUILD_DIR) --target deb

bench: build
	@for b in bench/*/run; do [ -x "$$b" ] && $(WITH_NODE) "$$b"; done; true

clean:
	rm -rf $(BUILD_DIR) frontend/dist
