"""Type stubs of the extension module: the sepflash engine on Python objects."""

from typing import Iterable, Optional, Sequence, Union

from ._errors import FatalError as FatalError

__version__: str
COMPONENT_COUNT: int
MAX_STAGES: int
component_names: tuple[str, ...]

class Case:
    """A separator case: the feed, the stages, the reservoir and the standard conditions.

    Real fields hold single-precision values: a float set is rounded once to the
    nearest single (ties to even) and below the smallest normal becomes 0; a NaN,
    an infinity or a magnitude above the largest answer raises ValueError, a value
    of the wrong type TypeError naming the field. Array fields read as tuples and
    are set whole; a stage field with stage_count values (the rest keep theirs) or
    with 10. A case pickles with every bit.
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

    The metric attributes are rounded to single as Result's are. Pickles with every bit.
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
        """False when the flash stopped at its step limit."""
    @property
    def gas_moles(self) -> float:
        """Moles of gas leaving this stage per mole of reservoir fluid."""
    @property
    def liquid_composition(self) -> tuple[float, ...]:
        """x, as the flash returned it."""
    @property
    def vapor_composition(self) -> tuple[float, ...]:
        """y, as the flash returned it."""
    @property
    def gas_gravity(self) -> float:
        """This stage's gas gravity (air = 1); NaN where its arithmetic met a fault."""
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
    def gas_oil_ratio_sm3_sm3(self) -> Optional[float]:
        """gas_oil_ratio [sm3/sm3]; None where it is NaN."""
    @property
    def cumulative_gas_oil_ratio_sm3_sm3(self) -> Optional[float]:
        """cumulative_gas_oil_ratio [sm3/sm3]; None where it is None."""
    @property
    def liquid_density_kg_m3(self) -> Optional[float]:
        """liquid_density [kg/m3]; None where it is None."""
    def __eq__(self, other: object) -> bool: ...

class Result:
    """What run gives for a case: the five answers, compositions, stages, warnings.

    The metric attributes are the library's conversion in double rounded to the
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
    def oil_formation_volume_factor_rm3_sm3(self) -> float:
        """Oil formation volume factor [rm3/sm3]."""
    @property
    def gas_oil_ratio_sm3_sm3(self) -> float:
        """Gas-oil ratio [sm3/sm3]."""
    @property
    def stock_tank_oil_density_kg_m3(self) -> float:
        """Stock tank oil density at the case's standard conditions [kg/m3]."""
    @property
    def separator_gas_heating_value_mj_sm3(self) -> float:
        """Separator gas gross heating value [MJ/sm3]."""
    @property
    def true_vapor_pressure_bara(self) -> Optional[float]:
        """true_vapor_pressure [bara]; None where it is None."""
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
    def __eq__(self, other: object) -> bool: ...

def read_case(answers: Union[str, bytes]) -> Case:
    """Reads a case from the answers of the dialogue, one per line.

    bytes need not be UTF-8: what is not shows as U+FFFD in reader_warnings.
    """

def run(case: Case, *, stage_figures: bool = False, tvp: bool = False) -> Result:
    """Flashes one mole of the case's fluid through its stages.

    stage_figures and tvp ask for the stages' extra figures and the true vapour
    pressure; one that cannot be worked out is None, with a warning.
    """

def bubble_point_residual(composition: Sequence[float], pressure: float,
                          temperature: float) -> float:
    """Sum of x_i K_i(p [psia], T [deg F]) minus 1: 0 at the liquid's bubble point."""

def results_report(case: Case, result: Result) -> bytes:
    """The exact bytes of the program's report file for this case and result."""

def run_many(cases: Iterable[Case], jobs: int = 0, *, stage_figures: bool = False,
             tvp: bool = False) -> list[Union[Result, FatalError]]:
    """Runs every case on jobs threads; a Result or a FatalError each.

    jobs 0 is one thread per core; at most 1024 threads run (a larger jobs is taken as
    1024), and never more than there are cases. A signal whose handler raises, such as
    Ctrl-C's KeyboardInterrupt, stops the call promptly with the handler's exception.
    """
