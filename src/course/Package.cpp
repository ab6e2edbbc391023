// Package is a plain record; this unit keeps the one-class-per-file-pair layout.
#include "course/Package.h"
