"""CI's self-tests, every .ci/tests/test_*.py, as `python3 -B -m unittest
discover -s .ci/tests -v` runs them, but failing when any test skips: a
self-test that does not run proves nothing.

    python3 -B .ci/tests
"""

import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.discover(here, top_level_dir=here))
if result.skipped:
    print("skipped, which no self-test may be:", *(f"{test.id()}: {why}" for test, why in result.skipped), sep="\n  ")
sys.exit(0 if result.wasSuccessful() and result.testsRun and not result.skipped else 1)
