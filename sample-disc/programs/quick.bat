#!/bin/sh
echo "quick.bat has ended."
