# The end-to-end cases that wine's console (Debian's wine 8.0, the Windows
# lane's) cannot carry, each group with why; every other case runs against
# keldrane.exe under wine. KELDRANE_E2E_UNDER_WINE_FILTER is the gtest filter
# that leaves them out.
set(keldrane_cases_wine_cannot_carry
  # Wine reads the terminal's key bytes with a decoder of its own that knows
  # xterm's sequences: rxvt's, the Linux console's, those of tmux and screen
  # (Home and End as CSI 1~ and CSI 4~ arrive as virtual key 0) and the kitty
  # protocol (which wine does not ask for) arrive as other keys or as none.
  "AllFamilies/*/Rxvt*" "AllFamilies/*/LinuxConsole*" "AllFamilies/*/TmuxScreen*"
  "AllFamilies/*/Kitty*"
  # Wine's console passes no BEL to the terminal: the bell is not heard.
  "AllFamilies/FamilyKeys.KeysWithoutAMeaningSoundTheBellAndChangeNothing/*"
  "PromptTest.UpRingsTheBellAndF1DoesNot"
  "InputTest.TheLineHoldsAt255CharactersAndTheNextOneRingsTheBell"
  # Wine's console sends no cursor shape: the cursor size does not show.
  "AllFamilies/FamilyKeys.InsertSwitchesBetweenBlockAndUnderlineCursor/*"
  "InputTest.TheCursorShowsOnlyWhileTheEditorWaitsInTheShapeOfTheMode"
  # Wine writes sequences of its own before the program's first line.
  "StartUp.No87WithAWordIsWrittenBeforeTheFirstClear"
  # The environment of Windows is UTF-16 text: a byte that is not UTF-8 does
  # not come through wine's conversion of it.
  "HostEdgesRedirected.No87IsWrittenUnchanged"
  # Ctrl+C makes the terminal interrupt wine, which throws away the bytes it
  # has not read yet: keys typed in the same burst before Ctrl+C are lost.
  # The break typed after its keys is carried by AllFamilies/BreakKey.
  "CtrlC/BreakAtThePrompt.*"
  # Wine's console puts the terminal into raw input on a thread of its own
  # after the program first asks for keys; keys typed in the first instants
  # of the first wipe can still meet the terminal's cooked mode (CR arrives as
  # LF, which wine reports as Ctrl+J), and under load they do. Keys typed
  # ahead once the first screen is up are carried (InputTest's type-ahead).
  "TypeAhead.*"
  # The messages of a failed write are the system's: Windows words them in
  # its own way ("Invalid handle" for "Bad file descriptor").
  "AllHosts/HostEdgesStreams.EndWithTheirStatusAndMessage/*Output*"
  "AllHosts/HostEdgesStreams.EndWithTheirStatusAndMessage/GoneReader*"
  # POSIX signals, their exit statuses, stops and job control, resource
  # limits: Windows has control events instead, and its ends have their own
  # statuses.
  "InATerminal/*" "AtTheMenu/EndingSignal.*"
  "Signals.AGoneReaderOfStandardOutputEndsTheProgramWithTheTerminalHandedBack"
  "HostEdges.KittyEntriesArePoppedAsOftenAsPushedAfterStopsAndContinues"
  "HostEdges.AStopHandsTheTerminalBackWholeUntilTheJobIsContinued"
  "HostEdges.AStopOfTheWholeJobIsAlwaysContinuedByFg"
  "HostEdges.SignalsIgnoredByTheCallerStayIgnoredAndTheOutputIsComplete"
  "HostEdges.AnEndingSignalWhileOutputWaitsLeavesNoSynchronizedOutputOn"
  "HostEdges.AnEndingSignalDuringTheHandBackWaitsUntilTheModesAreBack"
  "HostEdges.AFileSizeLimitOnStandardOutputIsAWriteError"
  "HostEdges.AFileSizeLimitOnThePrinterCopyStopsOnlyTheCopy"
  "HostEdges.WithStandardInputRedirectedTheTerminalsCtrlCEndsTheRun"
  "HostEdges.WithStandardInputRedirectedTheTerminalsCtrlZStopsAndFgRedraws"
  "AllHosts/HostEdgesStreams.EndWithTheirStatusAndMessage/BothStreamsOverAFileSizeLimit"
  # POSIX's own files behind the streams and the printer: a terminal device
  # opened read-only as standard input, a FIFO with no reader, /dev/full and
  # a file size limit behind the printer copy.
  "HostEdges.AReadOnlyTerminalInputStillHasTheScreenDrawn"
  "HostEdges.APrinterCopyThatFailsIsToldAndTheRunGoesOn"
  # The terminal's own exchange, which wine's console stands between: the
  # bytes it passes on (a value shown as glyphs, the terminal's replies),
  # bracketed paste (which wine does not ask for), the colours of a light
  # terminal, a resized window, and the cells beside a larger window, which
  # wine's console never drew and so never blanks.
  "HostEdges.No87SendsNoControlByteToTheTerminal"
  "HostEdges.TerminalRepliesArriveAsNothingInAnEntry"
  "HostEdges.RepliesSplitByGapsAtTheMenuAreNoKeys"
  "HostEdges.APasteWithALineEndIsOneEntry"
  "HostEdges.APasteThroughTmuxWithALineEndIsOneEntry"
  "HostEdges.ARefusedPasteRingsOnce"
  "HostEdges.TheNormalEndLeavesALightTerminalInItsOwnColours"
  "Terminal.ASmallWindowShowsANoticeAndGrowingBackRedrawsTheMenu"
  "Terminal.OnALargerTerminalTheScreenIsAtTheTopLeftAndNothingElseShows")
list(JOIN keldrane_cases_wine_cannot_carry ":" keldrane_excluded)
set(KELDRANE_E2E_UNDER_WINE_FILTER "-${keldrane_excluded}")
