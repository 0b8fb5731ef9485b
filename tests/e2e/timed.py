"""Runs a test program (a unittest script) with a line for each case as it ends, and for each of
its subtests, with the seconds it took: a test of a minute or more shows its progress as it goes
(CTest shows it with --verbose, as the test command runs the long tests), not only at its end.

    timed.py SCRIPT [ARGUMENTS]

The script runs as its own __main__, its own folder first on the module path, as when started
directly; the unittest.main() it calls gets the timed runner.
"""

import functools
import os
import runpy
import sys
import time
import unittest


class TimedResult(unittest.TextTestResult):
    """unittest's text result at verbosity 0 (the failures and the summary at the end), with a
    line per case and per subtest as each ends."""

    def startTest(self, test):
        super().startTest(test)
        self._started = self._subtest_started = time.monotonic()
        self._outcome = "ok"

    def _line(self, what, outcome, since):
        self.stream.writeln(f"{what} ... {outcome} ({time.monotonic() - since:.1f} s)")
        self.stream.flush()

    def _failed(self, test, err):
        return "FAIL" if issubclass(err[0], test.failureException) else "ERROR"

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        outcome = "ok" if err is None else self._failed(test, err)
        if err is not None:
            self._outcome = outcome
        self._line(f"{_name(test)} {subtest._subDescription()}", outcome, self._subtest_started)
        self._subtest_started = time.monotonic()

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._outcome = "FAIL"

    def addError(self, test, err):
        super().addError(test, err)
        self._outcome = "ERROR"

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self._outcome = f"skipped: {reason}"

    def addExpectedFailure(self, test, err):
        super().addExpectedFailure(test, err)
        self._outcome = "expected failure"

    def addUnexpectedSuccess(self, test):
        super().addUnexpectedSuccess(test)
        self._outcome = "unexpected success"

    def stopTest(self, test):
        super().stopTest(test)
        self._line(_name(test), self._outcome, self._started)


def _name(test):
    return test.id().removeprefix("__main__.")


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: timed.py SCRIPT [ARGUMENTS]")
    script = os.path.abspath(sys.argv[1])
    sys.argv = [script] + sys.argv[2:]
    sys.path[0] = os.path.dirname(script)
    runner = unittest.TextTestRunner(resultclass=TimedResult, verbosity=0)
    unittest.main = functools.partial(unittest.main, testRunner=runner)
    runpy.run_path(script, run_name="__main__")


if __name__ == "__main__":
    main()
