"""Type stubs of the extension module: the sepflash engine on Python objects."""

import os
from typing import Iterable, Optional, Sequence, Union

from ._errors import FatalError as FatalError

__version__: str
COMPONENT_COUNT: int
MAX_STAGES: int
component_names: tuple[str, ...]
unit_systems: tuple[str, ...]

class Case:
    """A separator case: the feed, the stages, the reservoir and the standard conditions.

    Real fields hold single-precision values: a float set is rounded once to the
    nearest single (ties to even) and below the smallest normal becomes 0; a NaN,
    an infinity or a magnitude above the largest answer raises ValueError, a value
    of the wrong type TypeError naming the field. Array fields read as tuples and
    are set whole; a stage field with stage_count values (the rest keep theirs) or
    with 10. A case pickles with every bit; a pickle holding what a setter refuses
    raises ValueError.
    """

    def __init__(self) -> None:
        """An all-zero case: no stages, every value 0."""
    @property
    def feed_composition(self) -> tuple[float, ...]:
        """The twelve feed mole fractions, in the order of component_names."""
    @feed_composition.setter
    def feed_composition(self, values: Sequence[float]) -> None: ...
    @property
    def plus_molecular_weight(self) -> float:
        """Heptanes-plus molecular weight [lb/lb-mole]."""
    @plus_molecular_weight.setter
    def plus_molecular_weight(self, value: float) -> None: ...
    @property
    def plus_specific_gravity(self) -> float:
        """Heptanes-plus specific gravity (water = 1)."""
    @plus_specific_gravity.setter
    def plus_specific_gravity(self, value: float) -> None: ...
    @property
    def stage_count(self) -> int:
        """The number of separator stages, 0 to 10."""
    @stage_count.setter
    def stage_count(self, value: int) -> None: ...
    @property
    def reservoir_pressure(self) -> float:
        """Reservoir pressure [psia]."""
    @reservoir_pressure.setter
    def reservoir_pressure(self, value: float) -> None: ...
    @property
    def reservoir_temperature(self) -> float:
        """Reservoir temperature [deg F]."""
    @reservoir_temperature.setter
    def reservoir_temperature(self, value: float) -> None: ...
    @property
    def stage_pressure(self) -> tuple[float, ...]:
        """Each stage's pressure [psia], 10 slots, stage 1 first.

        Set with stage_count values, the slots past them keeping theirs, or with 10.
        """
    @stage_pressure.setter
    def stage_pressure(self, values: Sequence[float]) -> None: ...
    @property
    def stage_temperature(self) -> tuple[float, ...]:
        """Each stage's temperature [deg F], 10 slots, stage 1 first.

        Set with stage_count values, the slots past them keeping theirs, or with 10.
        """
    @stage_temperature.setter
    def stage_temperature(self, values: Sequence[float]) -> None: ...
    @property
    def standard_pressure(self) -> float:
        """Standard pressure [psia]."""
    @standard_pressure.setter
    def standard_pressure(self, value: float) -> None: ...
    @property
    def standard_temperature(self) -> float:
        """Standard temperature [deg F]."""
    @standard_temperature.setter
    def standard_temperature(self, value: float) -> None: ...
    @property
    def reader_warnings(self) -> tuple[str, ...]:
        """What the reader warned of when it read this case; bytes not UTF-8 show as U+FFFD."""
    def to_answers(self) -> str:
        """The answers of the dialogue, one a line, that read_case reads back bit for bit.

        Only the stages of stage_count are written, and not the reader_warnings.
        """
    def __eq__(self, other: object) -> bool: ...
    def __copy__(self) -> "Case": ...
    def __deepcopy__(self, memo: dict) -> "Case": ...

class Stage:
    """One separator stage of a result: its flash and its gas.

    The converted attributes are rounded to single as Result's are. Pickles with every bit.
    """

    @property
    def pressure(self) -> float:
        """The stage's pressure [psia]."""
    @property
    def temperature(self) -> float:
        """The stage's temperature [deg F]."""
    @property
    def vapor_fraction(self) -> float:
        """V: moles of vapour per mole of this stage's feed."""
    @property
    def iteration_count(self) -> int:
        """The Newton steps the flash took."""
    @property
    def converged(self) -> bool:
        """False when the flash stopped at its step limit: V is then the last iterate."""
    @property
    def gas_moles(self) -> float:
        """Moles of gas leaving this stage per mole of reservoir fluid."""
    @property
    def gas_gravity(self) -> float:
        """This stage's gas gravity (air = 1); NaN where its own arithmetic met a fault."""
    @property
    def gas_heating_value(self) -> float:
        """This stage's gas gross heating value [BTU/SCF]; NaN on a fault."""
    @property
    def gas_oil_ratio(self) -> float:
        """This stage's gas over the stock tank oil [SCF/STB]; NaN on a fault."""
    @property
    def cumulative_gas_oil_ratio(self) -> Optional[float]:
        """The gas of stages 1 to this one over the stock tank oil [SCF/STB].

        None unless run with stage_figures=True, or where it could not be worked out.
        """
    @property
    def liquid_density(self) -> Optional[float]:
        """The density of the liquid leaving this stage, at its p and T [lb/ft3].

        None unless run with stage_figures=True, or where it could not be worked out.
        """
    @property
    def shrinkage_factor(self) -> Optional[float]:
        """Stock tank oil volume per volume of the liquid leaving this stage.

        None unless run with stage_figures=True, or where it could not be worked out.
        """
    @property
    def pressure_bara(self) -> float:
        """The stage's pressure [bara]."""
    @property
    def temperature_degc(self) -> float:
        """The stage's temperature [deg C]."""
    @property
    def gas_heating_value_mj_sm3(self) -> Optional[float]:
        """gas_heating_value [MJ/sm3]; None where it is NaN."""
    @property
    def gas_oil_ratio_sm3_sm3(self) -> Optional[float]:
        """gas_oil_ratio [sm3/sm3]; None where it is NaN."""
    @property
    def cumulative_gas_oil_ratio_sm3_sm3(self) -> Optional[float]:
        """cumulative_gas_oil_ratio [sm3/sm3]; None where it is None."""
    @property
    def liquid_density_kg_m3(self) -> Optional[float]:
        """liquid_density [kg/m3]; None where it is None."""
    @property
    def liquid_composition(self) -> tuple[float, ...]:
        """x, as the flash returned it."""
    @property
    def vapor_composition(self) -> tuple[float, ...]:
        """y, as the flash returned it."""
    def figures(self, units: str = "field") -> dict[str, Union[float, int, bool, None]]:
        """The figures as the batch tool's --stages columns, in their order.

        units is one of unit_systems; other than "field", the converted figures follow.
        """
    def __eq__(self, other: object) -> bool: ...

class Result:
    """What run gives for a case: the five answers, compositions, stages, warnings.

    The converted attributes are the library's conversion in double rounded to the
    nearest single, as the batch and sweep tools write them. Pickles with every bit.
    """

    @property
    def oil_formation_volume_factor(self) -> float:
        """Oil formation volume factor [bbl/STB]."""
    @property
    def stock_tank_oil_gravity(self) -> float:
        """Stock tank oil gravity [deg API]."""
    @property
    def gas_oil_ratio(self) -> float:
        """Gas-oil ratio [SCF/STB]."""
    @property
    def separator_gas_gravity(self) -> float:
        """Separator gas gravity (air = 1)."""
    @property
    def separator_gas_heating_value(self) -> float:
        """Separator gas gross heating value [BTU/SCF]."""
    @property
    def stock_tank_oil_moles(self) -> float:
        """L: moles of stock tank oil per mole of reservoir fluid."""
    @property
    def stock_tank_oil_density(self) -> float:
        """Stock tank oil density at the case's standard conditions [lb/ft3]."""
    @property
    def true_vapor_pressure(self) -> Optional[float]:
        """The stock tank oil's true vapour pressure at 100 deg F [psia], the method's estimate.

        Not a laboratory Reid vapour pressure. None unless run with tvp=True, or
        where it has no root between 0.1 and 1000 psia.
        """
    @property
    def vapor_pressure_vl4(self) -> Optional[float]:
        """The stock tank oil's vapour pressure at V/L = 4 at 100 deg F [psia].

        The method's estimate, below the true vapour pressure. None unless run with vl4=True, or where it has
        no root between 0.1 and 1000 psia.
        """
    @property
    def bubble_point_pressure(self) -> Optional[float]:
        """The reservoir fluid's bubble point at the reservoir temperature [psia].

        Standing's correlation of the train's gas-oil ratio, gas gravity and oil gravity.
        None unless run with pb=True, or where the correlation gives none.
        """
    @property
    def oil_formation_volume_factor_rm3_sm3(self) -> float:
        """Oil formation volume factor [rm3/sm3]."""
    @property
    def gas_oil_ratio_sm3_sm3(self) -> float:
        """Gas-oil ratio [sm3/sm3]."""
    @property
    def separator_gas_heating_value_mj_sm3(self) -> float:
        """Separator gas gross heating value [MJ/sm3]."""
    @property
    def stock_tank_oil_density_kg_m3(self) -> float:
        """Stock tank oil density at the case's standard conditions [kg/m3]."""
    @property
    def true_vapor_pressure_bara(self) -> Optional[float]:
        """true_vapor_pressure [bara]; None where it is None."""
    @property
    def vapor_pressure_vl4_bara(self) -> Optional[float]:
        """vapor_pressure_vl4 [bara]; None where it is None."""
    @property
    def bubble_point_pressure_bara(self) -> Optional[float]:
        """bubble_point_pressure [bara]; None where it is None."""
    @property
    def oil_composition(self) -> tuple[float, ...]:
        """The stock tank oil's mole fractions."""
    @property
    def gas_composition(self) -> tuple[float, ...]:
        """The gas of all stages over the total moles of gas."""
    @property
    def stages(self) -> tuple[Stage, ...]:
        """Each stage's flash and gas, stage 1 first."""
    @property
    def warnings(self) -> tuple[str, ...]:
        """The reader's warnings, then suspicious input and results.

        Bytes of the answers that are not UTF-8 show as U+FFFD.
        """
    def figures(self, units: str = "field") -> dict[str, Optional[float]]:
        """The figures as the tools' CSV columns, in their order: the defaults, those asked for.

        units is one of unit_systems; other than "field", stock_tank_oil_density and the
        converted figures follow.
        """
    def __eq__(self, other: object) -> bool: ...

class SweepPoint:
    """One point of a sweep or a grid, in sweep order. Pickles with every bit."""

    @property
    def index(self) -> int:
        """Its place in sweep order: in a grid, row * columns + column."""
    @property
    def stage_values(self) -> tuple[float, ...]:
        """The swept stages' values here [psia, or deg F]: one for a sweep, two for a grid."""
    @property
    def result(self) -> Optional[Result]:
        """The train's Result here, or None on a fault; the point's own warnings only."""
    @property
    def error(self) -> Optional[FatalError]:
        """The FatalError the train met here, or None."""
    @property
    def at_case_value(self) -> bool:
        """Every swept stage is at the case's own value."""
    def __eq__(self, other: object) -> bool: ...

class Optimum:
    """What optimize found. Pickles with every bit."""

    @property
    def case(self) -> Optional[Case]:
        """The case with the optimum's stage values; None when none was found."""
    @property
    def result(self) -> Optional[Result]:
        """run(case, tvp=max_tvp is not None, vl4=max_vl4 is not None); None with case."""
    @property
    def trains(self) -> int:
        """The trains the search ran; under a limit, with and without it."""
    @property
    def faults(self) -> int:
        """The trains of the search that met a fault and counted as worst."""
    @property
    def limit_active(self) -> bool:
        """The optimum without the limit (max_tvp or max_vl4) breaks it; False without one."""
    def __eq__(self, other: object) -> bool: ...

class FitFigure:
    """One measured figure of one test, before and after the fit: a row of sepflash-fit's CSV.

    Pickles with every bit.
    """

    @property
    def test(self) -> int:
        """The test's place among those given, counted from 1."""
    @property
    def line(self) -> Optional[int]:
        """The test's line in the tests' text, counted from 1 (the header is line 1)."""
    @property
    def figure(self) -> str:
        """The figure's column: "gas_oil_ratio", "stage_1_gas_oil_ratio", ..."""
    @property
    def weight(self) -> float:
        """Its weight, above 0, which multiplies its squared residual."""
    @property
    def measured(self) -> float:
        """The measured value, the single the reader makes of its text."""
    @property
    def before(self) -> Optional[float]:
        """The method's figure with the case's own heptanes plus; None on a fault."""
    @property
    def after(self) -> Optional[float]:
        """The method's figure with the fitted heptanes plus; None when nothing was fitted."""
    @property
    def residual_before(self) -> Optional[float]:
        """(before - measured) / measured, in double; None with before."""
    @property
    def residual_after(self) -> Optional[float]:
        """(after - measured) / measured, in double; None with after."""
    def __eq__(self, other: object) -> bool: ...

class Fit:
    """What fit found. Pickles with every bit."""

    @property
    def case(self) -> Optional[Case]:
        """The case with the fitted heptanes plus; None when no candidate's trains all ran."""
    @property
    def molecular_weight(self) -> Optional[float]:
        """The fitted heptanes-plus molecular weight [lb/lb-mole]; None with case."""
    @property
    def specific_gravity(self) -> Optional[float]:
        """The heptanes-plus specific gravity, fitted with sg=True; None with case."""
    @property
    def objective_before(self) -> float:
        """The objective with the case's own heptanes plus; infinity on a fault."""
    @property
    def objective_after(self) -> Optional[float]:
        """The objective with the fitted heptanes plus; None with case."""
    @property
    def candidates(self) -> int:
        """The heptanes plus the search tried."""
    @property
    def trains(self) -> int:
        """The trains run: one per test for each candidate and for the case's own."""
    @property
    def faults(self) -> int:
        """The trains of the search that met a fault and counted as worst."""
    @property
    def warnings(self) -> tuple[str, ...]:
        """The case's reader and input warnings, then what makes the fit doubtful."""
    @property
    def figures(self) -> tuple[FitFigure, ...]:
        """Every measured figure of weight above 0, test by test."""
    def __eq__(self, other: object) -> bool: ...

# A stage of a grid: (stage, start, stop) or (stage, start, stop, points).
_GridStage = Union[tuple[int, Optional[float], Optional[float]],
                  tuple[int, Optional[float], Optional[float], int]]

def read_case(answers: Union[str, bytes]) -> Case:
    """Reads a case from the answers of the dialogue, one per line.

    bytes need not be UTF-8: what is not shows as U+FFFD in reader_warnings.
    """

def run(case: Case, *, stage_figures: bool = False, tvp: bool = False, pb: bool = False,
        vl4: bool = False) -> Result:
    """Flashes one mole of the case's fluid through its stages.

    stage_figures, tvp, pb and vl4 ask for the stages' extra figures, the true vapour
    pressure, the bubble point and the vapour pressure at V/L = 4; one that cannot be
    worked out is None, with a warning.
    """

def bubble_point_residual(composition: Sequence[float], pressure: float,
                          temperature: float) -> float:
    """Sum of x_i K_i(p [psia], T [deg F]) minus 1: 0 at the liquid's bubble point."""

def results_report(case: Case, result: Result) -> bytes:
    """The exact bytes of the program's report file for this case and result."""

def run_many(cases: Iterable[Case], jobs: int = 0, *, stage_figures: bool = False,
             tvp: bool = False, pb: bool = False,
             vl4: bool = False) -> list[Union[Result, FatalError]]:
    """Runs every case on jobs threads; a Result or a FatalError each.

    jobs 0 is one thread per core; at most 1024 threads run (a larger jobs is taken as
    1024), and never more than there are cases. A signal whose handler raises, such as
    Ctrl-C's KeyboardInterrupt, stops the call within a few hundredths of a second,
    whatever its size, with the handler's exception.
    """

def sweep(case: Case, stage: int, start: Optional[float] = None, stop: Optional[float] = None,
          points: int = 41, *, vary: str = "pressure", max_temperature: Optional[float] = None,
          jobs: int = 0, tvp: bool = False, pb: bool = False,
          vl4: bool = False) -> list[SweepPoint]:
    """Runs the case with one stage's pressure (or temperature) at points values.

    The points of sepflash-sweep --stage, bit for bit, in its order; start and stop
    default as its --from and --to. A request the case cannot take raises ValueError.
    """

def grid(case: Case, outer: _GridStage, inner: _GridStage, *, vary: str = "pressure",
         max_temperature: Optional[float] = None, jobs: int = 0, tvp: bool = False,
         pb: bool = False, vl4: bool = False) -> list[SweepPoint]:
    """Runs the case over a grid of two stages' values, the inner stage varying fastest.

    The points of sepflash-sweep --stage A --stage B, bit for bit, in its order.
    """

def optimize(case: Case, *, stages: Optional[Sequence[int]] = None, objective: str = "api",
             minimum: Optional[float] = None, maximum: Optional[float] = None,
             vary: str = "pressure", max_tvp: Optional[float] = None,
             max_vl4: Optional[float] = None, max_temperature: Optional[float] = None,
             jobs: int = 0) -> Optimum:
    """Searches the stage pressures of the highest oil gravity ("api") or lowest FVF ("fvf").

    As sepflash-sweep --optimize; max_tvp [psia] keeps the true vapour pressure at or
    below it, heating the last stage as far as max_temperature where it must, and
    max_vl4 [psia] the vapour pressure at V/L = 4; not both.
    """

def fit(case: Case, tests: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]], *,
        sg: bool = False, mw_min: Optional[float] = None, mw_max: Optional[float] = None,
        sg_min: Optional[float] = None, sg_max: Optional[float] = None, jobs: int = 0) -> Fit:
    """Fits the heptanes-plus molecular weight (and with sg its gravity) to separator tests.

    As sepflash-fit; tests is the CSV text, or an os.PathLike naming the file. A malformed
    file raises ValueError with sepflash-fit's message: its name, line and column, and
    what is not UTF-8 in it as U+FFFD.
    """
