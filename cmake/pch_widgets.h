// Precompiled header for the client's widget libraries.
#pragma once
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
